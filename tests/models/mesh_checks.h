#pragma once
// Shared checks for the procedural models: well-formedness, winding and volume.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/mesh_data.h"

namespace models_test {

inline double SignedVolume(const eng::MeshData& m, glm::dvec3 origin = glm::dvec3(0.0)) {
  double v = 0.0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::dvec3 a = glm::dvec3(m.positions[m.indices[t]]) - origin;
    const glm::dvec3 b = glm::dvec3(m.positions[m.indices[t + 1]]) - origin;
    const glm::dvec3 c = glm::dvec3(m.positions[m.indices[t + 2]]) - origin;
    v += glm::dot(a, glm::cross(b, c));
  }
  return v / 6.0;
}

// Every invariant the renderer, physics and painting kit rely on. `closed`: the surface must be
// watertight by position with outward fronts (positive volume, the same from any origin).
inline void ExpectWellFormed(const eng::MeshData& m, const std::string& name, bool closed) {
  SCOPED_TRACE(name);
  const size_t n = m.positions.size();
  ASSERT_GT(n, 0u);
  ASSERT_EQ(m.normals.size(), n);
  ASSERT_EQ(m.uvs.size(), n);
  ASSERT_EQ(m.tangents.size(), n);
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ASSERT_GT(m.indices.size(), 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, n);
  int badNormal = 0, badUv = 0, badTangent = 0;
  for (size_t i = 0; i < n; ++i) {
    if (std::fabs(glm::length(m.normals[i]) - 1.0f) > 1e-4f) ++badNormal;
    const glm::vec2 uv = m.uvs[i];
    if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f)) ++badUv;
    const glm::vec3 t(m.tangents[i]);
    if (std::fabs(glm::length(t) - 1.0f) > 1e-3f || std::fabs(glm::dot(t, m.normals[i])) > 1e-3f ||
        std::fabs(std::fabs(m.tangents[i].w) - 1.0f) > 0.0f)
      ++badTangent;
  }
  EXPECT_EQ(badNormal, 0) << "normals not unit length";
  EXPECT_EQ(badUv, 0) << "uvs outside [0,1]";
  EXPECT_EQ(badTangent, 0) << "tangents not unit, not orthogonal to the normal, or w not +-1";
  // Winding: every front (cross(b - a, c - a)) agrees with its vertices' normals.
  int against = 0, degenerate = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    const glm::vec3 cr = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (glm::dot(cr, cr) < 1e-18f) {
      ++degenerate;
      continue;
    }
    if (glm::dot(cr, m.normals[a] + m.normals[b] + m.normals[c]) <= 0.0f) ++against;
  }
  EXPECT_EQ(against, 0) << "triangles wound against their normals";
  EXPECT_EQ(degenerate, 0) << "degenerate triangles";
  // Sub-meshes: contiguous, in order, covering every index once.
  if (!m.subMeshes.empty()) {
    uint32_t next = 0;
    for (const auto& s : m.subMeshes) {
      EXPECT_EQ(s.firstIndex, next);
      EXPECT_EQ(s.indexCount % 3, 0u);
      next = s.firstIndex + s.indexCount;
    }
    EXPECT_EQ(next, m.indices.size());
  }
  if (closed) {
    const double v0 = SignedVolume(m);
    const double v1 = SignedVolume(m, {3.0, -2.0, 5.0});
    EXPECT_GT(v0, 0.0) << "closed mesh with inward fronts";
    EXPECT_NEAR(v0, v1, 1e-3 * std::fabs(v0) + 1e-7) << "surface is not closed (volume depends on origin)";
  }
}

}  // namespace models_test
