#pragma once
// Small meshes with known geometry for the physics tests.
#include <memory>

#include "engine/core/mesh_data.h"

namespace eng::test {

// Unit quad in the x/y plane at z = 0, corners at +-0.5, uv = xy + 0.5. Triangle 0 holds the points
// with x > y, triangle 1 those with y > x.
inline std::shared_ptr<MeshData> Quad() {
  auto m = std::make_shared<MeshData>();
  m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// Closed unit cube centred on the origin, 12 triangles, no uvs.
inline std::shared_ptr<MeshData> Cube() {
  auto m = std::make_shared<MeshData>();
  for (int i = 0; i < 8; ++i)
    m->positions.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  m->indices = {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
                2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
  return m;
}

}  // namespace eng::test
