/*
 * Builds a stamp from the brush's settings and the hit, and passes it to the scene's PaintWorld,
 * returning that call's result. The world is looked up again on each fire that needs it. Only the
 * decal brush passes a preview on.
 */
#include "engine/paint/paint_brushes.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/paint_world.h"
#include "engine/render/texture.h"

namespace eng {

PaintWorld* PaintBrush::World() {
  PaintWorld* world = scene().GetService<PaintWorld>();
  if (!world && !reported_) {
    // Latched so that a brush fired every frame logs this once.
    reported_ = true;
    LogError("paint", std::string("brush on '") + gameObject().Path() + "' fired, but the scene has no PaintWorld; nothing painted");
  }
  return world;
}

int PaintBrush::FireAt(glm::vec3 point, const glm::quat& rotation, StampMode mode, float pressure) {
  PaintHit hit;
  hit.point = point;
  hit.rotation = rotation;
  hit.normal = rotation * glm::vec3(0, 1, 0);
  return Fire(hit, mode, pressure);
}

int SphereBrush::Fire(const PaintHit& hit, StampMode mode, float pressure) {
  if (mode == StampMode::Preview) return 0;
  PaintWorld* world = World();
  if (!world) return 0;
  const SphereStamp stamp{.radius = radius, .color = color, .hardness = hardness, .blend = blend};
  return world->StampSphere(stamp, hit.point, pressure, targets);
}

int DecalBrush::Fire(const PaintHit& hit, StampMode mode, float pressure) {
  PaintWorld* world = World();
  if (!world) return 0;
  // The texture pointer set below shares ownership of the Texture while pointing at its pixels, so
  // they outlive any change to the brush's texture.
  DecalStamp stamp{.color = color, .scale = scale, .angle = angle, .blend = blend};
  // The stamp reads the texture's CPU pixels in place.
  if (texture) stamp.texture = std::shared_ptr<const Image>(texture, texture->cpu());
  return world->StampDecal(stamp, hit.point, hit.normal, hit.rotation, mode, pressure, targets);
}

int SmearBrush::Fire(const PaintHit& hit, StampMode mode, float) {
  // Returning before the lookup means a stroke's first hit never reports a missing world.
  if (mode == StampMode::Preview || !hit.hasPrevious) return 0;
  PaintWorld* world = World();
  if (!world) return 0;
  const SmearStamp stamp{.radius = radius, .strength = strength, .hardness = hardness};
  return world->StampSmear(stamp, hit.previous, hit.point, targets);
}

}  // namespace eng
