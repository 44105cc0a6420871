#include "stages/spray/spray_hit_source.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/particle_system.h"

namespace spray {
namespace {

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Two numbers in [0, 1) drawn from splat n alone.
void Draw(uint64_t n, float* a, float* b) {
  const uint64_t h = Mix(n);
  *a = float(uint32_t(h) >> 8) * (1.0f / 16777216.0f);
  *b = float(uint32_t(h >> 32) >> 8) * (1.0f / 16777216.0f);
}

// Any unit vector at right angles to v.
glm::vec3 Perpendicular(glm::vec3 v) {
  const glm::vec3 other = std::fabs(v.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  return glm::normalize(glm::cross(v, other));
}

}  // namespace

glm::vec3 SprayHitSource::JitteredDirection(uint64_t n) const {
  const glm::vec3 axis = glm::normalize(direction);
  float u, v;
  Draw(n, &u, &v);
  // Linear in the radius rather than uniform over the disc: a spray is densest along its axis.
  const float r = std::tan(glm::radians(coneAngle)) * u;
  const float turn = 6.2831853f * v;
  const glm::vec3 side = Perpendicular(axis);
  const glm::vec3 side2 = glm::cross(axis, side);
  return glm::normalize(axis + side * (r * std::cos(turn)) + side2 * (r * std::sin(turn)));
}

void SprayHitSource::OnLateUpdate() {
  const bool playing = whilePlaying && whilePlaying->isPlaying();
  const glm::vec3 now = (nozzle ? *nozzle : transform()).position();
  if (!playing) {
    spraying_ = false;
    return;
  }
  if (!(glm::length(direction) > 1e-6f) || !(splatsPerSecond > 0.0f)) return;
  // A spray that has just started has no path behind it: this frame's splats all start at the nozzle.
  const glm::vec3 from = spraying_ ? last_ : now;
  if (!spraying_) owed_ = 0.0;
  spraying_ = true;
  last_ = now;

  const double perFrame = scene().time().deltaTime * double(splatsPerSecond);
  owed_ += perFrame;
  // The tiny margin keeps an exact whole number of splats per frame from losing one to rounding.
  const int count = int(std::floor(owed_ + 1e-9));
  if (count <= 0) return;
  for (int i = 0; i < count; ++i) {
    // Splat i of this frame fell due when the owed count reached i + 1: at that share of the frame.
    const float t = float(std::clamp(1.0 - (owed_ - double(i + 1)) / perFrame, 0.0, 1.0));
    const glm::vec3 origin = from + (now - from) * t;
    const uint64_t n = splats_++;
    const glm::vec3 dir = JitteredDirection(n);
    std::optional<eng::SceneRayHit> hit = eng::Physics::Raycast(scene(), origin, dir, maxDistance, layerMask);
    if (!hit) continue;
    eng::PaintHit ph;
    ph.point = hit->point;
    // Paint lands along the spray, whatever the surface's slope.
    ph.normal = -dir;
    float a, unused;
    Draw(n ^ 0xA5A5A5A5A5A5A5A5ull, &a, &unused);
    const glm::quat lay(glm::vec3(0, 1, 0), ph.normal);
    ph.rotation = glm::angleAxis(6.2831853f * a, ph.normal) * lay;
    FireBrush(ph, mode);
  }
  owed_ -= double(count);
}

}  // namespace spray
