/*
 * Builds a scene object from a ModelMesh: a renderer with one material per submesh and, as the
 * description asks, a shadow mesh, coarser meshes and a collider. The mesh data is copied into
 * shared ownership first, so the collider is given that copy and not a reference to the caller's
 * model.
 */
#include "scene/model_objects.h"

#include "engine/physics/mesh_collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shadow_mesh.h"

namespace scene {

eng::GameObject& AddModel(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                          const models::ModelMesh& model, const ModelObjectDesc& desc) {
  eng::GameObject& obj = s.CreateObject(name, parent);
  auto data = std::make_shared<eng::MeshData>(model.mesh);
  auto mesh = std::make_shared<eng::Mesh>(*data, model.name);
  // A mesh without a submesh list counts as one part, so it still gets a material.
  const size_t subMeshes = model.mesh.subMeshes.empty() ? 1 : model.mesh.subMeshes.size();
  std::vector<std::shared_ptr<eng::Material>> materials;
  for (size_t i = 0; i < subMeshes; ++i) {
    auto m = std::make_shared<eng::Material>(desc.shader);
    m->name = model.name + "/" + std::to_string(i);
    // Parts beyond the end of the colour list become white.
    m->SetColor(i < model.colours.size() ? model.colours[i] : glm::vec4(1.0f));
    materials.push_back(std::move(m));
  }
  auto& renderer = obj.AddComponent<eng::MeshRenderer>(mesh, std::move(materials));
  renderer.castShadow = desc.castShadow;
  renderer.shadowPlaneY = desc.shadowPlaneY;
  if (desc.castShadow) {
    // The shadow is simplified from shadowModel if one is given, otherwise from the model itself.
    renderer.shadowMesh = std::make_shared<eng::Mesh>(
        eng::SimplifyForShadow((desc.shadowModel ? *desc.shadowModel : model).mesh, desc.shadowCell),
        model.name + " shadow");
  }
  for (const ModelObjectDesc::Lod& lod : desc.lods) {
    // lod.model is dereferenced unchecked, so each entry must point to a model.
    renderer.lods.push_back({std::make_shared<eng::Mesh>(lod.model->mesh, lod.model->name + " low"), lod.below});
  }
  if (desc.collider) obj.AddComponent<eng::MeshCollider>(data);
  return obj;
}

}  // namespace scene
