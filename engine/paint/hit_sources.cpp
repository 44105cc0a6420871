/*
 * Turns an object's position, path or aim into brush fires in the late update. Each source fills a
 * PaintHit, from its own position or a ray cast, and hands it to the shared FireBrush, which finds
 * the brush and counts the fire. Two sources also carry their last point into the next hit, which
 * a smear needs; the ray source does not.
 */
#include "engine/paint/hit_sources.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/particle_system.h"

namespace eng {

PaintBrush* HitSource::Brush() const { return brush ? brush : gameObject().GetComponent<PaintBrush>(); }

void HitSource::FireBrush(const PaintHit& hit, StampMode m) {
  PaintBrush* b = Brush();
  if (!b) return;
  ++fired_;
  b->Fire(hit, m, pressure);
}

void NearbyHitSource::OnLateUpdate() {
  const Transform& t = transform();
  PaintHit hit;
  hit.point = t.position();
  hit.normal = t.up();
  hit.rotation = t.rotation();
  hit.previous = last_;
  hit.hasPrevious = hasLast_;
  FireBrush(hit, mode);
  last_ = hit.point;
  hasLast_ = true;
}

void ThroughHitSource::OnEnable() {
  // Starting from the current position keeps a re-enabled object from sweeping the whole way it
  // moved while disabled.
  lastPosition_ = transform().position();
  hadHit_ = false;
}

void ThroughHitSource::OnLateUpdate() {
  const Transform& t = transform();
  const glm::vec3 now = t.position();
  glm::vec3 from = now, to = now;
  if (path == ThroughPath::Motion) {
    from = lastPosition_;
  } else {
    to = end ? end->position() : now + t.TransformDirection(direction) * length;
  }
  // Updated ahead of the early returns, so a frame that misses still advances the next segment's
  // start.
  lastPosition_ = now;
  const glm::vec3 along = to - from;
  const float dist = glm::length(along);
  // Negated so that a NaN length stops here too, before the division; a Motion source at rest also
  // ends its stroke.
  if (!(dist > 1e-6f)) {
    hadHit_ = false;
    return;
  }
  std::optional<SceneRayHit> hit = Physics::Raycast(scene(), from, along / dist, dist, layerMask);
  if (!hit) {
    hadHit_ = false;
    return;
  }
  PaintHit ph;
  ph.point = hit->point;
  ph.normal = hit->normal;
  ph.rotation = t.rotation();
  ph.previous = lastHit_;
  ph.hasPrevious = hadHit_;
  FireBrush(ph, mode);
  lastHit_ = hit->point;
  hadHit_ = true;
}

void RayHitSource::OnLateUpdate() {
  if (whilePlaying && !whilePlaying->isPlaying()) return;
  const Transform& t = origin ? *origin : transform();
  const glm::vec3 dir = worldDirection ? direction : t.TransformDirection(direction);
  const float len = glm::length(dir);
  if (!(len > 1e-6f)) return;
  std::optional<SceneRayHit> hit = Physics::Raycast(scene(), t.position(), dir / len, maxDistance, layerMask);
  if (!hit) return;
  PaintHit ph;
  ph.point = hit->point;
  ph.normal = hit->normal;
  ph.rotation = t.rotation();
  StampMode m = mode;
  // Cleared only after a hit, so a requested commit outlasts frames whose ray misses.
  if (commitNext_) {
    m = StampMode::Commit;
    commitNext_ = false;
  }
  FireBrush(ph, m);
}

}  // namespace eng
