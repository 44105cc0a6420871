#pragma once
// What one frame draws, gathered from the scene without touching GL: the meshes of active renderers
// (culled against the camera, at the level of detail their size on screen calls for, opaque front to
// back, transparent back to front, blended layers that would change no pixel left out), the shadows whose footprint the
// camera sees, the particle systems and the light. Building it is plain CPU work, so it is measured and tested without
// a GPU.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace eng {

class Camera;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class Scene;

struct DrawItem {
  const Mesh* mesh = nullptr;
  uint32_t subMesh = 0;
  const Material* material = nullptr;
  glm::mat4 model{1.0f};
  float distance = 0.0f;  // of the bounding sphere's centre along the camera's forward, for ordering
  float radius = 0.0f;    // of the bounding sphere, world units
};

// One planar shadow: `mesh` placed by `model`, flattened onto the plane y = planeY along the light.
struct ShadowItem {
  const Mesh* mesh = nullptr;
  glm::mat4 model{1.0f};
  float planeY = 0.0f;
  // World-space box around where it falls on the plane (for the shadows to draw: BuildDrawList).
  glm::vec3 footprintMin{0.0f}, footprintMax{0.0f};
};

// The light the frame is lit by when the scene has none: from above, a little from the front left.
glm::vec3 DefaultLightDirection();
// Shadows are drawn only while the light falls at least this steeply (the direction's y below minus
// this): a grazing light would smear them across the whole plane.
inline constexpr float kShadowMinLightDrop = 0.1f;
// Planar shadows fall at least this steeply (degrees below the horizon), whatever the light's angle:
// under a low light a thick caster would otherwise smear into a long block that no longer shows its
// outline, and one lifted off its surface would land far to the side of it.
inline constexpr float kShadowMinElevationDeg = 55.0f;
// The direction planar shadows are cast along for the light direction `light` (unit, y < 0): the
// light's own when it falls steeply enough, otherwise turned down to kShadowMinElevationDeg in the
// same vertical plane. Unit length.
glm::vec3 ShadowDirection(const glm::vec3& light);

struct DrawList {
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;
  std::vector<ShadowItem> shadows;        // the shadows to draw: those whose footprint is in view, by plane
  std::vector<ShadowItem> shadowCasters;  // every shadow caster found, in view or not
  std::vector<const ParticleSystem*> particles;
  const Light* light = nullptr;
  glm::vec3 lightDir{0.0f, -1.0f, 0.0f};   // unit: the light's direction, or DefaultLightDirection()
  glm::vec3 shadowDir{0.0f, -1.0f, 0.0f};  // unit: ShadowDirection(lightDir)
  void Clear();
  size_t size() const { return opaque.size() + transparent.size(); }
};

// Fills `out` with what `camera` sees of `scene` (replacing its contents; vectors keep their capacity).
void BuildDrawList(const Scene& scene, const Camera& camera, DrawList& out);

}  // namespace eng
