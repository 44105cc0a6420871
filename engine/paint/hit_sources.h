#pragma once
// Hit sources fire a brush (paint_brushes.h) where painting should land, once per frame in the late
// update (after the frame's tweens have moved things), and only while enabled and active:
// - NearbyHitSource: at its own position (the scraping tool's tip);
// - ThroughHitSource: where a moving object's path, or a segment it carries, crosses a surface (the
//   stirring stick, the dipper);
// - RayHitSource: where a ray from its object (a nozzle) or a given point lands (the spray can, a stamp).
// Surfaces are found by ray casts (Physics::Raycast), so what they paint needs a MeshCollider.
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/paint/brushes.h"
#include "engine/paint/paint_brushes.h"
#include "engine/physics/physics_world.h"

namespace eng {

class ParticleSystem;
class Transform;

class HitSource : public Component {
 public:
  // The brush fired; null: the first brush on this object.
  PaintBrush* brush = nullptr;
  StampMode mode = StampMode::Commit;
  float pressure = 1.0f;
  // Number of times the brush was fired (for tools and tests).
  int fired() const { return fired_; }

 protected:
  PaintBrush* Brush() const;
  void FireBrush(const PaintHit& hit, StampMode m);

 private:
  int fired_ = 0;
};

class NearbyHitSource : public Cloneable<NearbyHitSource, HitSource> {
 public:
  // Fires at this object's position, normal along its up axis, every frame; a smear brush drags from
  // the previous frame's position.
 protected:
  void OnEnable() override { hasLast_ = false; }
  void OnLateUpdate() override;

 private:
  glm::vec3 last_{0.0f};
  bool hasLast_ = false;
};

enum class ThroughPath {
  Motion,   // the object's own motion since the last frame: a fast mover cannot skip a surface
  Segment,  // a segment carried by the object: from its position to `end` (or along `direction`)
};

class ThroughHitSource : public Cloneable<ThroughHitSource, HitSource> {
 public:
  ThroughPath path = ThroughPath::Motion;
  Transform* end = nullptr;               // Segment: the far end; null: position + direction (local) x length
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // Segment without end, in the object's local axes
  float length = 1.0f;
  uint32_t layerMask = kDefaultRayLayers;

 protected:
  void OnEnable() override;
  void OnLateUpdate() override;

 private:
  glm::vec3 lastPosition_{0.0f};
  glm::vec3 lastHit_{0.0f};
  bool hadHit_ = false;
};

class RayHitSource : public Cloneable<RayHitSource, HitSource> {
 public:
  Transform* origin = nullptr;            // the ray's start; null: this object
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // in the origin's local axes (forward by default)
  bool worldDirection = false;            // true: direction is in world axes (a stamp looking straight down)
  float maxDistance = kInfiniteRay;
  uint32_t layerMask = kDefaultRayLayers;
  ParticleSystem* whilePlaying = nullptr;  // when set, fires only while this particle system plays

  // With mode Preview: the next frame whose ray hits fires for good instead, once.
  void CommitNextHit() { commitNext_ = true; }
  bool commitPending() const { return commitNext_; }

 protected:
  void OnLateUpdate() override;

 private:
  bool commitNext_ = false;
};

}  // namespace eng
