#pragma once
// Celebration bursts at a point in the scene: the particle systems are children of the manager, so
// moving the manager moves every burst, including those still playing.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace eng {
class ParticleSystem;
class Scene;
class Transform;
}  // namespace eng

namespace game {

class FireworkManager : public eng::Component {
 public:
  static FireworkManager* instance;  // published at creation

  std::vector<eng::ParticleSystem*> particles;  // started in this order, 0.25 s apart

  // Moves the manager to the world position of `target`, then starts a burst pass.
  void PlayAtPosition(const eng::Transform& target);
  // Moves the manager to `position`, then starts a burst pass.
  void PlayAtPosition(const glm::vec3& position);

  // `point` moved `distance` towards the main camera (unchanged without one): where bursts for an object
  // play so that they are seen in front of it rather than inside it.
  static glm::vec3 TowardCamera(const eng::Scene& scene, const glm::vec3& point, float distance);
  // The point `distance` ahead of the main camera along its view (the origin without a camera).
  static glm::vec3 AheadOfCamera(const eng::Scene& scene, float distance);

 protected:
  void OnCreate() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }

 private:
  eng::Routine Burst();
};

}  // namespace game
