#include "stages/spray/spray_controller.h"

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"

namespace spray {

void SprayController::OnCreate() { startPos = transform().position(); }

void SprayController::OnEnable() {
  StopSpray();
  if (particles) particles->gameObject().SetActive(true);
  if (loop) loop->SetActive(true);
  transform().SetPosition(startPos);
}

void SprayController::Steer(glm::vec2 focus) {
  if (!isActiveAndEnabled()) return;
  // A focus of exactly 0 on X is what a recogniser reports when it has no position.
  if (focus.x == 0.0f) return;
  const eng::Camera* camera = eng::Camera::Main(scene());
  if (!camera) {
    eng::LogError("spray", "no main camera to take the finger into the world; the can stays where it is");
    return;
  }
  const glm::vec3 w = camera->ScreenToWorldPoint({focus.x, focus.y, projectionDepth});
  transform().SetPosition({w.x, sprayHeight, w.z});
  if (particles && !particles->isPlaying()) {
    if (source) source->Play();
    particles->Play();
    if (loop) loop->SetActive(false);
  }
}

void SprayController::OnUpdate() {
  if (scene().input().GetMouseButtonUp(0)) StopSpray();
}

void SprayController::StopSpray() {
  if (particles) particles->Stop();
  if (source) source->Stop();
}

void SprayController::WaitForSwitch() {
  StopSpray();
  lastPos = transform().position();
  scene().tweens().Move(this, transform(), lastPos + slideOffset, slideTime);
  StartRoutine(ReturnAfterSwitch());
}

eng::Routine SprayController::ReturnAfterSwitch() {
  co_await eng::WaitSeconds{timeAway};
  scene().tweens().Move(this, transform(), lastPos, slideTime);
  if (particles) {
    particles->gameObject().SetActive(true);
    // The finger may have stayed down all along: the spray picks up again, silently.
    if (scene().input().GetMouseButton(0)) particles->Play();
  }
}

}  // namespace spray
