#include "ui/shake.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace screens {

glm::vec3 ShakePosition(const glm::vec3& startPos, double time, float frequency, float amplitude) {
  const double angle = time * double(frequency);
  return {startPos.x + float(std::sin(angle)) * amplitude, startPos.y + float(std::cos(angle)) * amplitude, startPos.z};
}

void Shake::OnStart() { startPos = transform().position(); }

void Shake::OnUpdate() { transform().SetPosition(ShakePosition(startPos, scene().time().time, frequency, amplitude)); }

void ShakeOnce::OnStart() {
  startPos = transform().position();
  StartRoutine(Bursts());
}

eng::Routine ShakeOnce::Bursts() {
  for (;;) {
    // The burst counts frame time, but places the object by game time, as Shake does.
    float t = 0.0f;
    while (t < kBurstSeconds) {
      t += float(scene().time().deltaTime);
      transform().SetPosition(ShakePosition(startPos, scene().time().time, frequency, amplitude));
      co_await eng::NextFrame{};
    }
    // The object rests where the burst's last frame put it.
    co_await eng::WaitSeconds{kPauseSeconds};
  }
}

}  // namespace screens
