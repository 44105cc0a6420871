#pragma once
// A mesh: CPU geometry (eng::MeshData, which physics and the painting kit read too) plus, when a GPU
// device exists, its vertex and index buffers. Shared between renderers through std::shared_ptr.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/mesh_data.h"

namespace eng {

class GpuDevice;
struct GpuLifetime;

class Mesh {
 public:
  // Takes the geometry. Normals, uvs and tangents may be empty; if present they need one per position.
  explicit Mesh(MeshData data, std::string name = {});
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  const MeshData& data() const { return data_; }
  // Mutable geometry; call MarkDirty after changing it so the GPU copy follows.
  MeshData& EditData() { return data_; }
  void MarkDirty();
  const std::string& name() const { return name_; }

  // Number of index ranges drawn with separate material slots (at least 1 for a non-empty mesh).
  uint32_t subMeshCount() const;
  // Index range of sub-mesh i (the whole index list when the data lists none).
  SubMesh subMesh(uint32_t i) const;
  // Object-space bounding box (empty mesh: both zero).
  glm::vec3 boundsMin() const { return boundsMin_; }
  glm::vec3 boundsMax() const { return boundsMax_; }

  // GPU side: creates or refreshes the buffers on the current context; returns the vertex array name.
  uint32_t Sync(GpuDevice& device);
  // Draws sub-mesh i with the bound program; Sync must have run this frame. Returns the triangles drawn.
  uint32_t Draw(uint32_t subMeshIndex) const;
  // Draws every triangle in one call, whatever sub-mesh it belongs to (shadows, which have one
  // material). Returns the triangles drawn.
  uint32_t DrawAll() const;
  uint32_t triangleCount() const { return uint32_t(data_.indices.size() / 3); }

 private:
  void ComputeBounds();
  void ReleaseGpu();
  uint32_t DrawRange(uint32_t firstIndex, uint32_t count) const;

  MeshData data_;
  std::string name_;
  glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
  bool dirty_ = true;
  uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::weak_ptr<GpuLifetime> gpuLife_;
};

}  // namespace eng
