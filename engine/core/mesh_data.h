#pragma once
// CPU-side mesh geometry shared by the renderer (upload), physics (colliders) and the painting kit
// (texel-to-surface maps). Positions are in the object's own space.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng {

// A range of the index list drawn with one material slot.
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;   // one per position, or empty
  std::vector<glm::vec2> uvs;       // one per position, or empty; (0,0) is the texture's bottom-left
  std::vector<glm::vec4> tangents;  // one per position (w = handedness), or empty
  std::vector<uint32_t> indices;    // triangle list
  std::vector<SubMesh> subMeshes;   // empty means one sub-mesh over all indices

  size_t TriangleCount() const { return indices.size() / 3; }
};

}  // namespace eng
