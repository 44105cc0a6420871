#pragma once
// Small meshes and images shared by the painting tests.
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/image.h"
#include "engine/core/mesh_data.h"

namespace painttest {

// A 1x1 square in the object's XZ plane (y = 0), facing +Y, centred on the origin, UVs over the
// whole texture: u along +X, v along +Z. Two triangles sharing the diagonal.
inline std::shared_ptr<eng::MeshData> Quad() {
  auto m = std::make_shared<eng::MeshData>();
  m->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
  m->normals.assign(4, glm::vec3(0, 1, 0));
  m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->indices = {0, 2, 1, 0, 3, 2};
  return m;
}

// Object-space point of texel (x, y) on Quad() for a size x size texture.
inline glm::vec3 QuadTexelPoint(int x, int y, int size) {
  return {(float(x) + 0.5f) / float(size) - 0.5f, 0.0f, (float(y) + 0.5f) / float(size) - 0.5f};
}

// A picture where every texel differs from its neighbours, so misplaced texels show.
inline eng::Image Pattern(int w, int h) {
  eng::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.At(x, y) = eng::Rgba8{uint8_t(x * 7 + y), uint8_t(y * 5 + 3 * x), uint8_t((x * y) & 255), uint8_t(200 + (x + y) % 56)};
  return img;
}

// Moved, turned and non-uniformly scaled placements for the transform-independence tests.
inline glm::mat4 Placement(int which) {
  glm::mat4 m(1.0f);
  switch (which) {
    case 1:
      m = glm::translate(m, glm::vec3(5, 2, -3));
      m = glm::rotate(m, glm::radians(35.0f), glm::vec3(0, 1, 0));
      m = glm::rotate(m, glm::radians(-20.0f), glm::vec3(1, 0, 0));
      break;
    case 2:
      m = glm::translate(m, glm::vec3(-1, 0.5f, 4));
      m = glm::rotate(m, glm::radians(70.0f), glm::vec3(0, 0, 1));
      m = glm::scale(m, glm::vec3(3.0f, 1.0f, 0.5f));
      break;
    default:
      break;
  }
  return m;
}

}  // namespace painttest
