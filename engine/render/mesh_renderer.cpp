/*
 * Pairs a mesh with material slots and tracks in owned_ which slots hold a private copy. owned_
 * must stay the same length as materials_, so each change to the slot list updates both. Setting a
 * shared material clears the slot's flag.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/log.h"

namespace eng {

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> materials)
    : mesh_(std::move(mesh)), materials_(std::move(materials)), owned_(materials_.size(), false) {
  for (auto& m : materials_) ENG_ASSERT(m != nullptr, "MeshRenderer materials must not be null");
}

// Every flag starts false, even for slots the source owns, so the copy's first material(i) clones
// the material instead of editing the source's.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Cloneable<MeshRenderer>(other),
      castShadow(other.castShadow),
      shadowPlaneY(other.shadowPlaneY),
      shadowMesh(other.shadowMesh),
      lods(other.lods),
      mesh_(other.mesh_),
      materials_(other.materials_),
      owned_(other.materials_.size(), false) {}

Material& MeshRenderer::material(size_t i) {
  ENG_ASSERT(i < materials_.size(), "MeshRenderer::material: no material in that slot");
  if (!owned_[i]) {
    materials_[i] = std::make_shared<Material>(*materials_[i]);
    owned_[i] = true;
  }
  return *materials_[i];
}

const Material& MeshRenderer::sharedMaterial(size_t i) const { return *sharedMaterialPtr(i); }

const std::shared_ptr<Material>& MeshRenderer::sharedMaterialPtr(size_t i) const {
  ENG_ASSERT(i < materials_.size(), "MeshRenderer::sharedMaterial: no material in that slot");
  return materials_[i];
}

void MeshRenderer::SetSharedMaterial(size_t i, std::shared_ptr<Material> m) {
  ENG_ASSERT(m != nullptr, "MeshRenderer::SetSharedMaterial needs a material");
  if (i >= materials_.size()) {
    // Appending only at the end leaves no null slots: with two materials, index 2 adds one and
    // index 3 fails the assertion.
    ENG_ASSERT(i == materials_.size(), "MeshRenderer::SetSharedMaterial: slots are added one at a time");
    materials_.push_back(std::move(m));
    owned_.push_back(false);
    return;
  }
  materials_[i] = std::move(m);
  owned_[i] = false;
}

const Mesh* MeshRenderer::MeshForScreenShare(float screenShare) const {
  const Mesh* chosen = mesh_.get();
  for (const Lod& lod : lods) {
    // The last match wins, hence finest first. With limits 0.5 and 0.2, a share of 0.3 picks the
    // first level and 0.1 the second.
    if (lod.mesh && screenShare < lod.belowScreenShare) chosen = lod.mesh.get();
  }
  return chosen;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
  for (auto& m : ms) ENG_ASSERT(m != nullptr, "MeshRenderer materials must not be null");
  materials_ = std::move(ms);
  owned_.assign(materials_.size(), false);
}

}  // namespace eng
