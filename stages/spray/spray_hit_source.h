#pragma once
// Where the spray can's paint lands: while the can's particles play, rays from the nozzle, each turned
// a little away from the jet's axis inside its cone, find the surface under the spray, and the brush
// (a soft, speckled decal) is fired there, projected along the ray.
//
// Coverage does not depend on the frame rate: splats are fired at a fixed rate of spraying time, each at
// the place the nozzle passed through at its own moment within the frame (between last frame's nozzle
// position and this frame's), and splat n always gets the same turn inside the cone. The same drag at
// 30 and at 60 frames per second fires the same splats at the same places.
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/paint/hit_sources.h"

namespace eng {
class ParticleSystem;
class Transform;
}  // namespace eng

namespace spray {

class SprayHitSource : public eng::Cloneable<SprayHitSource, eng::HitSource> {
 public:
  // --- scene settings ---
  eng::Transform* nozzle = nullptr;             // where the rays start; null: this object
  eng::ParticleSystem* whilePlaying = nullptr;  // fires only while these particles play (required)
  glm::vec3 direction{0.0f, -1.0f, 0.0f};       // the jet's axis, world axes
  float coneAngle = 6.0f;                       // half-angle of the cone the rays stay inside, degrees
  float splatsPerSecond = 120.0f;               // of spraying time
  float maxDistance = 3.0f;                     // how far the spray carries, world units
  uint32_t layerMask = eng::kDefaultRayLayers;  // what the spray can land on

  // Splats fired since the component was made (also the index of the next splat's turn in the cone).
  uint64_t splats() const { return splats_; }

 protected:
  void OnEnable() override { spraying_ = false; }
  void OnLateUpdate() override;

 private:
  glm::vec3 JitteredDirection(uint64_t n) const;

  bool spraying_ = false;  // the particles played last frame
  glm::vec3 last_{0.0f};   // the nozzle's position last frame
  double owed_ = 0.0;      // splats due but not yet fired (fraction)
  uint64_t splats_ = 0;
};

}  // namespace spray
