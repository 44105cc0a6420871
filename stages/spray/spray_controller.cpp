#include "stages/spray/spray_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/input/gestures.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"

namespace spray {

SprayController::SprayController() = default;
SprayController::~SprayController() = default;

void SprayController::OnCreate() {
  startPos = transform().position();
  panGesture = std::make_unique<eng::PanGesture>(eng::GestureDesc{.minTouches = 1});
  panGesture->SetStateUpdateHandler([this](eng::Gesture& g) { Steer(g.focus()); });
  scene().gestures().Add(*panGesture);
}

void SprayController::OnDisable() {
  // A hidden can holds no fingers, so other gestures of the scene get them.
  if (panGesture) panGesture->SetEnabled(false);
}

void SprayController::OnEnable() {
  if (panGesture) panGesture->SetEnabled(true);
  StopSpray();
  if (particles) particles->gameObject().SetActive(true);
  if (loop) loop->SetActive(true);
  transform().SetPosition(startPos);
}

void SprayController::Steer(glm::vec2 focus) {
  if (!isActiveAndEnabled()) return;
  // A focus of exactly 0 on X is what a recogniser reports when it has no position.
  if (focus.x == 0.0f) return;
  const std::optional<glm::vec3> place = PlaceFor(focus);
  if (!place) return;
  transform().SetPosition(*place);
  if (particles && !particles->isPlaying()) {
    if (source) source->Play();
    particles->Play();
    if (loop) loop->SetActive(false);
  }
}

std::optional<glm::vec3> SprayController::PlaceFor(glm::vec2 focus) {
  const eng::Camera* camera = eng::Camera::Main(scene());
  if (!camera) {
    eng::LogError("spray", "no main camera to take the finger into the world; the can stays where it is");
    return std::nullopt;
  }
  float depth = projectionDepth;
  glm::vec3 landing{0.0f};
  if (landingMask != 0) {
    // The depth at which the finger's ray meets what it points at.
    const eng::CameraRay ray = camera->ScreenPointToRay(focus);
    std::optional<float> along;
    if (auto hit = eng::Physics::Raycast(scene(), ray.origin, ray.direction, eng::kInfiniteRay, landingMask)) {
      along = hit->distance;
    } else if (ray.direction.y < -1e-4f && ray.origin.y > landingHeight) {
      along = (landingHeight - ray.origin.y) / ray.direction.y;
    }
    if (!along || !(jet.y < -1e-4f)) return std::nullopt;
    landing = ray.GetPoint(*along);
    depth = glm::dot(landing - camera->transform().position(), camera->transform().forward());
  }
  const glm::vec3 w = camera->ScreenToWorldPoint({focus.x, focus.y, depth});
  if (landingMask == 0) return glm::vec3(w.x, sprayHeight, w.z);
  // Back up the jet from the landing point to the nozzle's height, then from the nozzle to the can.
  const float drop = sprayHeight + nozzleOffset.y - w.y;
  const glm::vec3 nozzle = w - jet * (drop / -jet.y);
  return glm::vec3(nozzle.x - nozzleOffset.x, sprayHeight, nozzle.z - nozzleOffset.z);
}

std::optional<glm::vec2> SprayController::FocusFor(glm::vec3 world) const {
  const eng::Camera* camera = eng::Camera::Main(scene());
  if (!camera) return std::nullopt;
  if (landingMask != 0) {
    // The surface's point at world's X and Z, where the finger has to be to see it.
    constexpr float kAbove = 100.0f;
    const glm::vec3 top{world.x, std::max(world.y, landingHeight) + kAbove, world.z};
    const auto hit = eng::Physics::Raycast(scene(), top, {0.0f, -1.0f, 0.0f}, eng::kInfiniteRay, landingMask);
    const glm::vec3 landing = hit ? hit->point : glm::vec3(world.x, landingHeight, world.z);
    const glm::vec3 screen = camera->WorldToScreenPoint(landing);
    if (!(screen.z > 0.0f)) return std::nullopt;
    return glm::vec2(screen.x, screen.y);
  }
  // The point over `world` at the projection depth: same X and Z, and the height that puts it on the
  // plane `projectionDepth` in front of the camera.
  const eng::Transform& eye = camera->transform();
  const glm::vec3 f = eye.forward();
  if (std::fabs(f.y) < 1e-4f) return std::nullopt;
  const glm::vec3 e = eye.position();
  const float y = e.y + (projectionDepth - (world.x - e.x) * f.x - (world.z - e.z) * f.z) / f.y;
  const glm::vec3 screen = camera->WorldToScreenPoint({world.x, y, world.z});
  if (!(screen.z > 0.0f)) return std::nullopt;
  return glm::vec2(screen.x, screen.y);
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
