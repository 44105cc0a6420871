#include "engine/render/shadow_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <glm/common.hpp>

namespace eng {
namespace {

// Cell coordinates packed into one key: 21 bits each covers far more cells than any mesh needs.
uint64_t CellKey(const glm::ivec3& c) {
  auto bits = [](int v) { return uint64_t(uint32_t(v) & 0x1FFFFFu); };
  return bits(c.x) | bits(c.y) << 21 | bits(c.z) << 42;
}

}  // namespace

MeshData SimplifyForShadow(const MeshData& mesh, float cellSize) {
  MeshData out;
  if (!(cellSize > 0.0f) || mesh.indices.size() < 3 || mesh.positions.empty()) {
    out.positions = mesh.positions;
    out.indices = mesh.indices;
    return out;
  }
  glm::vec3 lo = mesh.positions[0];
  for (const glm::vec3& p : mesh.positions) lo = glm::min(lo, p);
  // Each source vertex's cell, and each cell's merged vertex with the sum of its members.
  std::unordered_map<uint64_t, uint32_t> cellVertex;
  std::vector<uint32_t> remap(mesh.positions.size());
  std::vector<glm::vec3> sum;
  std::vector<float> members;
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const glm::ivec3 c(glm::floor((mesh.positions[i] - lo) / cellSize));
    const auto [it, fresh] = cellVertex.try_emplace(CellKey(c), uint32_t(sum.size()));
    if (fresh) {
      sum.push_back(glm::vec3(0.0f));
      members.push_back(0.0f);
    }
    remap[i] = it->second;
    sum[it->second] += mesh.positions[i];
    members[it->second] += 1.0f;
  }
  out.positions.resize(sum.size());
  for (size_t v = 0; v < sum.size(); ++v) out.positions[v] = sum[v] / members[v];

  std::unordered_set<uint64_t> seen;
  for (size_t t = 0; t + 3 <= mesh.indices.size(); t += 3) {
    const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    if (a >= remap.size() || b >= remap.size() || c >= remap.size()) continue;
    std::array<uint32_t, 3> tri{remap[a], remap[b], remap[c]};
    if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) continue;
    // One triangle per set of three merged vertices, whichever way round: a shadow has no back face.
    std::array<uint32_t, 3> key = tri;
    std::sort(key.begin(), key.end());
    const bool packable = key[2] < (1u << 21);
    if (packable && !seen.insert(uint64_t(key[0]) | uint64_t(key[1]) << 21 | uint64_t(key[2]) << 42).second) continue;
    out.indices.insert(out.indices.end(), tri.begin(), tri.end());
  }
  return out;
}

}  // namespace eng
