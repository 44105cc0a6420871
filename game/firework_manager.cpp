/*
 * Moves the manager to a point and starts a routine that plays its particle systems one after
 * another; two static helpers work out points relative to the main camera. The move comes before
 * the routine starts, so the first burst already plays at the new place.
 */
#include "game/firework_manager.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"

namespace game {

FireworkManager* FireworkManager::instance = nullptr;

void FireworkManager::PlayAtPosition(const eng::Transform& target) { PlayAtPosition(target.position()); }

void FireworkManager::PlayAtPosition(const glm::vec3& position) {
  transform().SetPosition(position);
  StartRoutine(Burst());
}

glm::vec3 FireworkManager::TowardCamera(const eng::Scene& scene, const glm::vec3& point, float distance) {
  const eng::Camera* cam = eng::Camera::Main(scene);
  if (!cam) return point;
  const glm::vec3 to = cam->transform().position() - point;
  const float len = glm::length(to);
  // The step is capped at half the way to the camera, so it cannot pass it: with distance 3 and
  // the camera 4 away, the point moves 2. Below 1e-4 there is no usable direction to divide out.
  return len > 1e-4f ? point + to / len * std::min(distance, len * 0.5f) : point;
}

glm::vec3 FireworkManager::AheadOfCamera(const eng::Scene& scene, float distance) {
  const eng::Camera* cam = eng::Camera::Main(scene);
  if (!cam) return glm::vec3(0.0f);
  return cam->transform().position() + cam->transform().forward() * distance;
}

eng::Routine FireworkManager::Burst() {
  // Copy the list: the routine outlives this call and must not see later edits half-way.
  const std::vector<eng::ParticleSystem*> systems = particles;
  for (eng::ParticleSystem* p : systems) {
    // A null entry is skipped but still takes its 0.25 s slot.
    if (p) p->Play();
    co_await eng::WaitSeconds{0.25};
  }
}

}  // namespace game
