#pragma once
// What one frame draws, gathered from the scene without touching GL: the meshes of active renderers
// (culled against the camera, opaque front to back, transparent back to front), the shadow casters,
// the particle systems and the light. Building it is plain CPU work, so it is measured and tested
// without a GPU.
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
  float distance = 0.0f;  // along the camera's forward, for ordering
};

struct ShadowItem {
  const Mesh* mesh = nullptr;
  glm::mat4 model{1.0f};
  float planeY = 0.0f;
};

struct DrawList {
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;
  std::vector<ShadowItem> shadows;
  std::vector<const ParticleSystem*> particles;
  const Light* light = nullptr;
  void Clear();
  size_t size() const { return opaque.size() + transparent.size(); }
};

// Fills `out` with what `camera` sees of `scene` (replacing its contents; vectors keep their capacity).
void BuildDrawList(const Scene& scene, const Camera& camera, DrawList& out);

}  // namespace eng
