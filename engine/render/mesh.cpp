/*
 * Keeps CPU geometry with its bounding box and mirrors it into OpenGL buffers on demand. Sync
 * creates the buffers once and refills them after MarkDirty; the draw methods return 0 until it
 * has run. Draw ranges are sized from the CPU index list, so edited geometry needs MarkDirty and
 * another Sync before it is drawn.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <vector>

#include <glm/common.hpp>

#include "engine/core/log.h"
#include "engine/render/detail/gl.h"
#include "engine/render/detail/vertex_layout.h"
#include "engine/render/gpu_device.h"

namespace eng {

Mesh::Mesh(MeshData data, std::string name) : data_(std::move(data)), name_(std::move(name)) {
  size_t n = data_.positions.size();
  ENG_ASSERT(data_.normals.empty() || data_.normals.size() == n, "mesh normals must be empty or one per position");
  ENG_ASSERT(data_.uvs.empty() || data_.uvs.size() == n, "mesh uvs must be empty or one per position");
  ENG_ASSERT(data_.tangents.empty() || data_.tangents.size() == n, "mesh tangents must be empty or one per position");
  ComputeBounds();
}

Mesh::~Mesh() { ReleaseGpu(); }

void Mesh::MarkDirty() {
  dirty_ = true;
  ComputeBounds();
}

void Mesh::ComputeBounds() {
  if (data_.positions.empty()) {
    boundsMin_ = boundsMax_ = glm::vec3(0.0f);
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
  // lies away from it.
  boundsMin_ = boundsMax_ = data_.positions[0];
  for (const auto& p : data_.positions) {
    boundsMin_ = glm::min(boundsMin_, p);
    boundsMax_ = glm::max(boundsMax_, p);
  }
}

uint32_t Mesh::subMeshCount() const {
  if (!data_.subMeshes.empty()) return uint32_t(data_.subMeshes.size());
  return data_.indices.empty() ? 0u : 1u;
}

SubMesh Mesh::subMesh(uint32_t i) const {
  if (!data_.subMeshes.empty()) {
    ENG_ASSERT(i < data_.subMeshes.size(), "sub-mesh index out of range");
    return data_.subMeshes[i];
  }
  // Without listed sub-meshes, i is not checked and the full index range is returned.
  return SubMesh{0, uint32_t(data_.indices.size())};
}

void Mesh::ReleaseGpu() {
  // Once the device's lifetime object has expired, the names no longer belong to a live device, so
  // they are only forgotten, not deleted.
  if (vao_ && !gpuLife_.expired()) {
    GLuint vao = vao_, bufs[2] = {vbo_, ibo_};
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, bufs);
  }
  vao_ = vbo_ = ibo_ = 0;
  gpuLife_.reset();
}

uint32_t Mesh::Sync(GpuDevice& device) {
  // Zeroing names from an expired device makes the code below create and fill new buffers, even
  // when dirty_ is false.
  if (vao_ && gpuLife_.expired()) vao_ = vbo_ = ibo_ = 0;
  if (vao_ && !dirty_) return vao_;
  if (!vao_) {
    GLuint vao = 0, bufs[2] = {0, 0};
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, bufs);
    vao_ = vao;
    vbo_ = bufs[0];
    ibo_ = bufs[1];
    gpuLife_ = device.lifetime();
  }
  // Interleave: missing attributes get neutral values so every shader can read all of them.
  size_t n = data_.positions.size();
  std::vector<detail::MeshVertex> verts(n);
  for (size_t i = 0; i < n; ++i) {
    auto& v = verts[i];
    v.position = data_.positions[i];
    v.normal = data_.normals.empty() ? glm::vec3(0, 1, 0) : data_.normals[i];
    v.uv = data_.uvs.empty() ? glm::vec2(0.0f) : data_.uvs[i];
    v.tangent = data_.tangents.empty() ? glm::vec4(1, 0, 0, 1) : data_.tangents[i];
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(detail::MeshVertex)), verts.data(), GL_STATIC_DRAW);
  // The element buffer binding is stored in the bound vertex array, so this must come after
  // glBindVertexArray; DrawRange then binds only the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data_.indices.size() * sizeof(uint32_t)), data_.indices.data(),
               GL_STATIC_DRAW);
  detail::SetMeshVertexLayout();
  glBindVertexArray(0);
  dirty_ = false;
  return vao_;
}

uint32_t Mesh::Draw(uint32_t subMeshIndex) const {
  if (!vao_ || subMeshIndex >= subMeshCount()) return 0;
  const SubMesh s = subMesh(subMeshIndex);
  return DrawRange(s.firstIndex, s.indexCount);
}

uint32_t Mesh::DrawAll() const {
  if (!vao_) return 0;
  return DrawRange(0, uint32_t(data_.indices.size()));
}

uint32_t Mesh::DrawRange(uint32_t firstIndex, uint32_t count) const {
  const uint32_t total = uint32_t(data_.indices.size());
  if (firstIndex >= total) return 0;
  // Subtracting first avoids the overflow that firstIndex + count could cause. With 12 indices, a
  // request for 6 from index 9 becomes 3.
  count = std::min(count, total - firstIndex);
  // Drops a trailing partial triangle, so 7 indices draw as 6 and the returned triangle count is
  // exact.
  count -= count % 3;
  if (count == 0) return 0;
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(uintptr_t(firstIndex) * sizeof(uint32_t)));
  return count / 3;
}

}  // namespace eng
