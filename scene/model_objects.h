#pragma once
// Turns the procedural meshes into scene objects: a mesh renderer with one material per sub-mesh
// (coloured from the mesh's palette) and, where rays must find it, a mesh collider.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "scene/models/primitives.h"

namespace eng {
class Mesh;
class MeshRenderer;
}  // namespace eng

namespace scene {

struct ModelObjectDesc {
  const char* shader = "standard";  // for every sub-mesh unless overridden by the caller afterwards
  bool collider = false;            // add a MeshCollider (ray casts, painting)
  bool castShadow = false;
  float shadowPlaneY = 0.0f;
  // A flat shadow shows nothing but its caster's outline, so it is drawn from a simplified mesh: that of
  // shadowModel (or of the model itself) with its vertices merged on a grid of shadowCell scene units
  // (the outline moves by less than a cell; 0 keeps every vertex).
  const models::ModelMesh* shadowModel = nullptr;
  float shadowCell = 0.03f;
  // Lower-detail versions of the model (same sub-meshes and texture mapping), finest first, each drawn
  // while the model's bounding sphere spans less than its share of the screen's height (MeshRenderer::lods).
  struct Lod {
    const models::ModelMesh* model = nullptr;
    float below = 0.0f;
  };
  std::vector<Lod> lods;
};

// Makes `name` under `parent` showing `model`; returns the object.
eng::GameObject& AddModel(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                          const models::ModelMesh& model, const ModelObjectDesc& desc = {});

}  // namespace scene
