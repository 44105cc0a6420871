#pragma once
// Idle motions that keep an element alive: Shake circles an object around where it stood at its first
// frame, all the time; ShakeOnce does the same in bursts of about 0.5 s every 2 s. Both follow the
// game time, so two objects with the same settings move in step. Positions are world positions: on an
// interface element, screen pixels.
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace screens {

// Where a shaking object stands at game time `time`: on the circle of `amplitude` around `startPos`,
// in the X/Y plane, at angle time × `frequency`.
glm::vec3 ShakePosition(const glm::vec3& startPos, double time, float frequency, float amplitude);

class Shake : public eng::Cloneable<Shake> {
 public:
  float frequency = 1.0f;    // radians per second of game time
  float amplitude = 0.0f;    // radius of the circle, world units
  glm::vec3 startPos{0.0f};  // the centre: the world position before the first frame

 protected:
  void OnStart() override;
  void OnUpdate() override;
};

class ShakeOnce : public eng::Cloneable<ShakeOnce> {
 public:
  float frequency = 1.0f;
  float amplitude = 0.0f;
  glm::vec3 startPos{0.0f};

  static constexpr float kBurstSeconds = 0.5f;
  static constexpr float kPauseSeconds = 1.5f;

 protected:
  // Takes the centre and starts the bursts; they run while the object stays active and are not
  // started again when it is shown later.
  void OnStart() override;

 private:
  eng::Routine Bursts();
};

}  // namespace screens
