#pragma once
// Draws a shared mesh with one material per sub-mesh. Materials are shared by default (several
// renderers may point at one); material(i) gives this renderer its own copy the first time it is
// asked for, so changing it touches no other renderer.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

class MeshRenderer : public Cloneable<MeshRenderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> materials);
  // A copy for Scene::Instantiate: same mesh, and the source's current materials as shared ones (a
  // later material(i) on the copy makes the copy's own).
  MeshRenderer(const MeshRenderer& other);

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

  size_t materialCount() const { return materials_.size(); }
  // This renderer's own copy of slot i, made from the shared material on first call. Slot i must exist.
  Material& material(size_t i = 0);
  // The material slot i draws with now (shared, or the own copy once made). Slot i must exist.
  const Material& sharedMaterial(size_t i = 0) const;
  const std::shared_ptr<Material>& sharedMaterialPtr(size_t i = 0) const;
  // Puts a shared material in slot i (growing the list if needed); the slot is no longer an own copy.
  void SetSharedMaterial(size_t i, std::shared_ptr<Material> m);
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms);
  // True once material(i) has made the slot this renderer's own.
  bool ownsMaterial(size_t i) const { return i < owned_.size() && owned_[i]; }

  // Planar shadow cast onto the horizontal surface at world height shadowPlaneY (counter, floor).
  bool castShadow = false;
  float shadowPlaneY = 0.0f;
  // What the shadow is drawn from: a low-detail mesh of the same shape (the silhouette is all a flat
  // shadow shows), in one draw whatever its sub-meshes; null: the mesh drawn in that view.
  std::shared_ptr<Mesh> shadowMesh;

  // Lower-detail versions of the mesh, with the same sub-meshes and texture mapping, finest first. A
  // level is drawn while the renderer's bounding sphere spans less than its share of the screen's
  // height; the mesh itself above every level's share.
  struct Lod {
    std::shared_ptr<Mesh> mesh;
    float belowScreenShare = 0.0f;
  };
  std::vector<Lod> lods;
  // The mesh drawn when the bounding sphere spans `screenShare` of the screen's height.
  const Mesh* MeshForScreenShare(float screenShare) const;

 private:
  std::shared_ptr<Mesh> mesh_;
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> owned_;
};

}  // namespace eng
