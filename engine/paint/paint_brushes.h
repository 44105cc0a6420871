#pragma once
// Brush components: the settings of a sphere, decal or smear stamp on a scene object. A hit source
// (hit_sources.h) or game code fires a brush at a hit; the brush stamps every active paintable texture
// its volume reaches (or only its targets, when listed), through the scene's PaintWorld.
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/paint/brushes.h"

namespace eng {

class PaintableTexture;
class Texture;

// Where and how a brush lands, in world space.
struct PaintHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};    // the surface normal there (decals project along its reverse)
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the brush's orientation (turns a decal about the normal)
  glm::vec3 previous{0.0f};               // where the last hit of the same stroke landed (smears)
  bool hasPrevious = false;
};

class PaintBrush : public Component {
 public:
  // Paintables this brush may paint; empty: every active one.
  std::vector<PaintableTexture*> targets;

  // Stamps at hit; a preview shows for this frame only and changes nothing for good. Returns texels
  // changed (0 without a PaintWorld, logged once).
  virtual int Fire(const PaintHit& hit, StampMode mode = StampMode::Commit, float pressure = 1.0f) = 0;
  // Fires at a point with an orientation; the surface normal is taken as the orientation's up.
  int FireAt(glm::vec3 point, const glm::quat& rotation, StampMode mode = StampMode::Commit, float pressure = 1.0f);

 protected:
  class PaintWorld* World();

 private:
  bool reported_ = false;
};

class SphereBrush : public PaintBrush {
 public:
  SphereBrush() = default;
  SphereBrush(const SphereBrush&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SphereBrush>(*this); }

  float radius = 0.1f;  // world units; <= 0 paints nothing
  glm::vec4 color{1.0f};
  float hardness = 1.0f;  // share of the radius painted at full strength; the rest fades out
  PaintBlendSettings blend;

  // Spheres have no preview: a preview fire paints nothing.
  int Fire(const PaintHit& hit, StampMode mode = StampMode::Commit, float pressure = 1.0f) override;
};

class DecalBrush : public PaintBrush {
 public:
  DecalBrush() = default;
  DecalBrush(const DecalBrush&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<DecalBrush>(*this); }

  std::shared_ptr<Texture> texture;  // null: a plain box of the colour
  glm::vec4 color{1.0f};             // multiplied into the texture
  glm::vec3 scale{1.0f};             // box size in world units: width, height, depth along the normal
  float angle = 0.0f;                // extra turn about the normal, degrees
  PaintBlendSettings blend;

  int Fire(const PaintHit& hit, StampMode mode = StampMode::Commit, float pressure = 1.0f) override;
};

class SmearBrush : public PaintBrush {
 public:
  SmearBrush() = default;
  SmearBrush(const SmearBrush&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SmearBrush>(*this); }

  float radius = 0.1f;
  float strength = 1.0f;
  float hardness = 0.5f;

  // Drags the colour from hit.previous to hit.point; a hit without a previous point starts a stroke.
  int Fire(const PaintHit& hit, StampMode mode = StampMode::Commit, float pressure = 1.0f) override;
};

}  // namespace eng
