#pragma once
// The tools that a finger slides over a surface (the scraper's aim, the stirring stick) keep their
// local x/z inside a rectangle given by two corners: (largest x, largest z) and (smallest x, smallest z).
#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

// Clamps p.x and p.z (p.y is kept). The lower bounds are applied last, so with swapped corners the
// lower corner wins.
inline glm::vec3 ClampToCorners(glm::vec3 p, const glm::vec2& upper, const glm::vec2& lower) {
  if (p.x > upper.x) p.x = upper.x;
  if (p.z > upper.y) p.z = upper.y;
  if (p.x < lower.x) p.x = lower.x;
  if (p.z < lower.y) p.z = lower.y;
  return p;
}

// p, with each coordinate that is not finite taken from `last`, the tool's position before this frame's
// move: one broken input must not leave a tool lost for good (no comparison ever clamps a NaN back).
inline glm::vec3 KeepFinite(glm::vec3 p, const glm::vec3& last) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(p[i])) p[i] = last[i];
  return p;
}

}  // namespace game
