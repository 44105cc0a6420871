/*
 * Projects indexed triangles into one rectangular tile of a canvas, keeps the nearest surface per
 * pixel and writes the colours out as an 8-bit RGB PNG. Colour and depth persist between draws, so
 * meshes drawn into the same tile with the same camera hide one another whatever their order. The
 * triangle counters also add up over draws.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <png.h>

namespace preview {

Canvas::Canvas(int width, int height, glm::vec3 background)
    : width_(width), height_(height), colour_(size_t(width * height), background),
      depth_(size_t(width * height), 1e30f) {}

// Resets depth across the whole canvas and leaves the colours, so later draws paint over what is
// there.
void Canvas::ClearDepth() { std::fill(depth_.begin(), depth_.end(), 1e30f); }

void Canvas::Draw(const eng::MeshData& mesh, const glm::mat4& model, const Camera& cam, const Shader& shade,
                  int x0, int y0, int w, int h) {
  const glm::vec3 f = glm::normalize(cam.target - cam.eye);
  // The view direction must not be exactly vertical: the cross product would be zero and have no
  // direction to normalise.
  const glm::vec3 r = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));  // left-handed: right = up x fwd
  const glm::vec3 u = glm::cross(f, r);
  const bool ortho = cam.fovDeg <= 0.0f;
  // Pixels per world unit, at depth 1 for perspective. An orthographic tile 320 high with half
  // height 0.85 gives 160 / 0.85, about 188.
  const float focal = ortho ? 0.5f * float(h) / cam.orthoHalfHeight
                            : 0.5f * float(h) / std::tan(0.5f * cam.fovDeg * 3.14159265f / 180.0f);
  // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling; the model
  // matrix must be invertible.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
  const glm::vec3 light = glm::normalize(-0.45f * r + 0.5f * u + glm::vec3(0, 0.6f, 0) - 0.55f * f);  // from above-left of the camera

  struct V {
    glm::vec3 s;  // screen x, y and view depth
    glm::vec3 n;
    glm::vec2 uv;
  };
  std::vector<V> verts(mesh.positions.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    const glm::vec3 wp = glm::vec3(model * glm::vec4(mesh.positions[i], 1.0f));
    const glm::vec3 d = wp - cam.eye;
    const glm::vec3 c(glm::dot(d, r), glm::dot(d, u), glm::dot(d, f));
    const float k = ortho ? focal : focal / std::max(c.z, 1e-4f);
    verts[i].s = {float(x0) + 0.5f * float(w) + c.x * k, float(y0) + 0.5f * float(h) - c.y * k, c.z};
    verts[i].n = glm::normalize(nm * mesh.normals[i]);
    verts[i].uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
  }
  std::vector<eng::SubMesh> subs = mesh.subMeshes;
  if (subs.empty()) subs.push_back({0, uint32_t(mesh.indices.size())});
  for (size_t sm = 0; sm < subs.size(); ++sm) {
    for (uint32_t t = subs[sm].firstIndex; t + 3 <= subs[sm].firstIndex + subs[sm].indexCount; t += 3) {
      const V& a = verts[mesh.indices[t]];
      const V& b = verts[mesh.indices[t + 1]];
      const V& c = verts[mesh.indices[t + 2]];
      // A triangle with any corner this near or behind the eye is dropped whole, not clipped, and
      // enters neither counter. This also keeps the depth divisions below away from zero.
      if (a.s.z < 0.05f || b.s.z < 0.05f || c.s.z < 0.05f) continue;
      // Screen rows go down, so a clockwise (front) triangle has a positive area here.
      const float area = (b.s.x - a.s.x) * (c.s.y - a.s.y) - (c.s.x - a.s.x) * (b.s.y - a.s.y);
      if (area <= 0.0f) {
        ++culledTriangles;
        continue;
      }
      ++drawnTriangles;
      // The bounds are clipped to the tile, not the canvas, so the tile itself must lie inside the
      // canvas.
      const int minX = std::max(x0, int(std::floor(std::min({a.s.x, b.s.x, c.s.x}))));
      const int maxX = std::min(x0 + w - 1, int(std::ceil(std::max({a.s.x, b.s.x, c.s.x}))));
      const int minY = std::max(y0, int(std::floor(std::min({a.s.y, b.s.y, c.s.y}))));
      const int maxY = std::min(y0 + h - 1, int(std::ceil(std::max({a.s.y, b.s.y, c.s.y}))));
      for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
          const glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
          // Each weight is the signed area opposite its corner over the whole area, so a pixel
          // centre outside the triangle gets a negative one.
          const float w0 = ((b.s.x - p.x) * (c.s.y - p.y) - (c.s.x - p.x) * (b.s.y - p.y)) / area;
          const float w1 = ((c.s.x - p.x) * (a.s.y - p.y) - (a.s.x - p.x) * (c.s.y - p.y)) / area;
          const float w2 = 1.0f - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          // Perspective-correct weights.
          float q0 = w0, q1 = w1, q2 = w2;
          // Attributes vary linearly over depth, not across the screen. Halfway between corners at
          // depths 1 and 3, weights 0.5 and 0.5 become 0.75 and 0.25, giving depth 1.5 rather than
          // 2.
          if (!ortho) {
            q0 /= a.s.z;
            q1 /= b.s.z;
            q2 /= c.s.z;
          }
          const float qs = q0 + q1 + q2;
          q0 /= qs;
          q1 /= qs;
          q2 /= qs;
          const float z = q0 * a.s.z + q1 * b.s.z + q2 * c.s.z;
          const size_t idx = size_t(y) * size_t(width_) + size_t(x);
          // At equal depth the earlier surface stays.
          if (z >= depth_[idx]) continue;
          depth_[idx] = z;
          const glm::vec3 n = glm::normalize(q0 * a.n + q1 * b.n + q2 * c.n);
          const glm::vec2 uv = q0 * a.uv + q1 * b.uv + q2 * c.uv;
          const glm::vec3 albedo = shade(int(sm), uv);
          // Light wraps past the edge of shadow, reaching zero only at a cosine of -0.3.
          const float wrap = std::max((glm::dot(n, light) + 0.3f) / 1.3f, 0.0f);
          const float sky = 0.5f + 0.5f * n.y;
          const float rim = std::pow(1.0f - std::max(-glm::dot(n, f), 0.0f), 3.0f) * 0.15f;
          colour_[idx] = albedo * (0.30f + 0.12f * sky + 0.68f * wrap) + glm::vec3(rim);
        }
      }
    }
  }
}

bool Canvas::WritePng(const std::string& path) const {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this branch does the cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(size_t(width_) * 3);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const glm::vec3 c = glm::clamp(colour_[size_t(y) * size_t(width_) + size_t(x)], glm::vec3(0), glm::vec3(1));
      // Shading can exceed 1, hence the clamp; adding 0.5 rounds, so 0.5 becomes 128.
      for (int k = 0; k < 3; ++k) row[size_t(x) * 3 + size_t(k)] = static_cast<unsigned char>(c[k] * 255.0f + 0.5f);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(fp);
  return true;
}

}  // namespace preview
