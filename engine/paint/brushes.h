#pragma once
// Brush stamps on paint surfaces. Brush sizes and hit points are in world units; the target carries
// the object's localToWorld, so a moved, turned or non-uniformly scaled object is painted where the
// brush really is. Each stamp visits only the texel-map cells its volume overlaps.
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/image.h"
#include "engine/paint/paint_surface.h"
#include "engine/paint/texel_map.h"

namespace eng {

enum class PaintBlend {
  AlphaBlend,  // the brush colour composited over the texel by its alpha
  Restore,     // back to source x the surface's current colour, both read when the paint lands
  Replace,     // the texel becomes the brush colour, alpha included
};

struct PaintBlendSettings {
  PaintBlend mode = PaintBlend::AlphaBlend;
  glm::vec4 weights{1.0f};  // per-channel share of the change (r, g, b, a); 0 keeps the channel
};

// One surface as a brush sees it. Valid for the duration of a stamp call.
struct PaintTarget {
  PaintSurface* surface = nullptr;
  const TexelMap* map = nullptr;
  glm::mat4 localToWorld{1.0f};
};

struct SphereStamp {
  float radius = 0.1f;       // world units; <= 0 paints nothing
  glm::vec4 color{1.0f};
  float hardness = 1.0f;     // share of the radius painted at full strength; the rest fades out linearly
  PaintBlendSettings blend;
};

struct DecalStamp {
  // null = a plain rectangle of the brush colour. Stamps read a copy laid out for them, made the first
  // time the image is stamped and kept while it lives: an image is not to change once given to a brush
  // (give a new one instead).
  std::shared_ptr<const Image> texture;
  glm::vec4 color{1.0f};                 // multiplied into the texture
  glm::vec3 scale{1.0f};                 // box size in world units: width, height, depth along the normal
  float angle = 0.0f;                    // turn about the hit normal, degrees
  PaintBlendSettings blend;
};

struct SmearStamp {
  float radius = 0.1f;    // world units; <= 0 paints nothing
  float strength = 1.0f;  // 0..1, how much of the dragged colour replaces the texel per stamp
  float hardness = 0.5f;
};

enum class StampMode {
  Commit,   // for good
  Preview,  // shown until the surface's RevertPreview; counters and saves never see it
};

// Paints every texel whose surface point lies within the sphere. Returns the number of texels changed.
int PaintSphere(const PaintTarget& target, const SphereStamp& brush, glm::vec3 worldCenter, float pressure = 1.0f);

// Projects the decal along -worldNormal inside an oriented box centred on worldPoint. The box's up
// axis is the orientation's up, projected onto the surface plane (its forward where up is nearly
// along the normal); texels facing away from the normal are left alone. Returns texels changed.
int PaintDecal(const PaintTarget& target, const DecalStamp& brush, glm::vec3 worldPoint, glm::vec3 worldNormal,
               const glm::quat& orientation, StampMode mode = StampMode::Commit, float pressure = 1.0f);

// Drags the colour under the brush along its motion from worldFrom to worldTo (the stirring stick):
// texels within the radius of worldTo take the colour found one motion step behind them.
int PaintSmear(const PaintTarget& target, const SmearStamp& brush, glm::vec3 worldFrom, glm::vec3 worldTo);

}  // namespace eng
