#pragma once
// A small software rasteriser for looking at the procedural models: z-buffered triangles, one soft light,
// back faces culled by the models' clockwise-front convention (so a wrongly wound mesh shows its inside).
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/mesh_data.h"

namespace preview {

struct Camera {
  glm::vec3 eye{0, 2, -3};
  glm::vec3 target{0, 0, 0};
  float fovDeg = 35.0f;  // 0 = orthographic
  float orthoHalfHeight = 1.0f;
};

// Colour of a surface point from its sub-mesh and uv (lets a view show uv layouts).
using Shader = std::function<glm::vec3(int subMesh, glm::vec2 uv)>;

class Canvas {
 public:
  Canvas(int width, int height, glm::vec3 background);
  // Draws mesh transformed by `model` into the tile (x0, y0, w, h) of the canvas.
  void Draw(const eng::MeshData& mesh, const glm::mat4& model, const Camera& cam, const Shader& shade,
            int x0, int y0, int w, int h);
  // Clears a tile's depth so the next draws start a fresh view there.
  void ClearDepth();
  bool WritePng(const std::string& path) const;
  int culledTriangles = 0;
  int drawnTriangles = 0;

 private:
  int width_, height_;
  std::vector<glm::vec3> colour_;
  std::vector<float> depth_;
};

}  // namespace preview
