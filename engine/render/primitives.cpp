/*
 * Builds boxes and planes from separate rectangles. Faces share no vertices, so each keeps its own
 * flat normal, uvs and tangent at the corners.
 */
#include "engine/render/primitives.h"

#include <glm/geometric.hpp>

namespace eng {

void AppendQuad(MeshData& mesh, const glm::vec3& center, const glm::vec3& normal, const glm::vec3& up,
                const glm::vec2& size) {
  glm::vec3 n = glm::normalize(normal), v = glm::normalize(up);
  // Has unit length only if normal and up are perpendicular. For normal -Z and up +Y it is +X.
  glm::vec3 u = glm::cross(n, v);  // screen right when the face is seen from the front
  glm::vec3 hu = u * (size.x * 0.5f), hv = v * (size.y * 0.5f);
  uint32_t base = uint32_t(mesh.positions.size());
  const glm::vec3 corners[4] = {center - hu - hv, center - hu + hv, center + hu + hv, center + hu - hv};
  const glm::vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    mesh.positions.push_back(corners[i]);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(uvs[i]);
    mesh.tangents.push_back(glm::vec4(u, 1.0f));
  }
  // Bottom-left, top-left, top-right: clockwise seen from the front.
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  // Offsets by the vertices already present, so a second quad uses 4, 5, 6, 4, 6, 7.
  for (uint32_t i : idx) mesh.indices.push_back(base + i);
}

MeshData MakeBox(const glm::vec3& size) {
  MeshData m;
  glm::vec3 h = size * 0.5f;
  AppendQuad(m, {0, 0, -h.z}, {0, 0, -1}, {0, 1, 0}, {size.x, size.y});
  AppendQuad(m, {0, 0, h.z}, {0, 0, 1}, {0, 1, 0}, {size.x, size.y});
  // On the X faces cross(normal, up) runs along Z, so the width is size.z; on the top and bottom,
  // up is Z and the height is size.z.
  AppendQuad(m, {-h.x, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {size.z, size.y});
  AppendQuad(m, {h.x, 0, 0}, {1, 0, 0}, {0, 1, 0}, {size.z, size.y});
  AppendQuad(m, {0, h.y, 0}, {0, 1, 0}, {0, 0, 1}, {size.x, size.z});
  AppendQuad(m, {0, -h.y, 0}, {0, -1, 0}, {0, 0, 1}, {size.x, size.z});
  return m;
}

MeshData MakePlane(const glm::vec2& size) {
  MeshData m;
  AppendQuad(m, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, size);
  return m;
}

}  // namespace eng
