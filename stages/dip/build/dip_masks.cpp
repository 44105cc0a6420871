/*
 * Makes the images for the liquid's surface: a plain colour, and a mask that is white under the
 * shell's outline, with a grey ring fading to black around it. HoleMaskImage projects the shell's
 * vertices to texels, fills its triangles into a flat inside map, turns that into distances and
 * shades by distance. HoleMaskTexture defers that work by handing it to the texture as a callback.
 */
#include "stages/dip/build/dip_masks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/texture.h"

namespace scene {
namespace {

// Twice the signed area of triangle a, b, p; the sign tells which side of the line a-b holds p.
// With a (0,0), b (4,0) and p (0,3) it is 12.
float Edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Fills the triangle (in texel units) into `inside`.
void FillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, int size, std::vector<uint8_t>& inside) {
  const float area = Edge(a, b, c);
  // Triangles seen edge-on project to a line and cover nothing.
  if (std::fabs(area) < 1e-9f) return;
  // The bounding box is cut to the image, since vertices may project outside it and the write
  // below has no check of its own.
  const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(size - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(size - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
      float w0 = Edge(b, c, p), w1 = Edge(c, a, p), w2 = Edge(a, b, p);
      // Triangles facing the other way project with reversed winding; flipping the signs lets one
      // test fill both.
      if (area < 0) {
        w0 = -w0;
        w1 = -w1;
        w2 = -w2;
      }
      if (w0 >= 0 && w1 >= 0 && w2 >= 0) inside[size_t(y) * size_t(size) + size_t(x)] = 1;
    }
  }
}

}  // namespace

std::shared_ptr<eng::Texture> LiquidTexture(const glm::vec4& color, int size) {
  // Clamped before the cast, because a value above 255 would wrap: 0.988 becomes 252.
  auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  const eng::Rgba8 px{channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
  auto t = eng::Texture::FromImage(eng::Image(size, size, px), {.mipmaps = false, .wrap = eng::TextureWrap::Clamp});
  t->name = "clean liquid";
  return t;
}

eng::Image HoleMaskImage(const eng::MeshData& shell, const glm::mat4& shellToLiquid, float liquidRadius, int size) {
  std::vector<uint8_t> inside(size_t(size) * size_t(size), 0);
  auto texel = [&](const glm::vec3& p) {
    const glm::vec3 q = glm::vec3(shellToLiquid * glm::vec4(p, 1.0f));
    // Drops the height and maps -liquidRadius..liquidRadius to 0..1, so liquidRadius must not be
    // zero. Half a radius out along x gives 0.75, texel 192 of 256.
    const glm::vec2 uv = glm::vec2(0.5f) + glm::vec2(q.x, q.z) / (2.0f * liquidRadius);
    return uv * float(size);
  };
  std::vector<glm::vec2> projected;
  projected.reserve(shell.positions.size());
  for (const glm::vec3& p : shell.positions) projected.push_back(texel(p));
  for (size_t i = 0; i + 2 < shell.indices.size(); i += 3) {
    FillTriangle(projected[shell.indices[i]], projected[shell.indices[i + 1]], projected[shell.indices[i + 2]], size,
                 inside);
  }
  // Distance (in texels) from the footprint, by a two-pass chamfer: enough for a ring a few texels wide.
  const float far = 1e9f;
  std::vector<float> dist(inside.size());
  for (size_t i = 0; i < inside.size(); ++i) dist[i] = inside[i] ? 0.0f : far;
  auto at = [&](int x, int y) -> float& { return dist[size_t(y) * size_t(size) + size_t(x)]; };
  const float d1 = 1.0f, d2 = 1.4142f;
  // This pass carries distances right and down, the next one left and up; each relies on
  // neighbours it has already visited, so the loop directions must stay as they are. A texel two
  // across and one down from the footprint gets 1 + 1.4142 = 2.4142, against a true 2.236.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float& d = at(x, y);
      if (x > 0) d = std::min(d, at(x - 1, y) + d1);
      if (y > 0) d = std::min(d, at(x, y - 1) + d1);
      if (x > 0 && y > 0) d = std::min(d, at(x - 1, y - 1) + d2);
      if (x + 1 < size && y > 0) d = std::min(d, at(x + 1, y - 1) + d2);
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    for (int x = size - 1; x >= 0; --x) {
      float& d = at(x, y);
      if (x + 1 < size) d = std::min(d, at(x + 1, y) + d1);
      if (y + 1 < size) d = std::min(d, at(x, y + 1) + d1);
      if (x + 1 < size && y + 1 < size) d = std::min(d, at(x + 1, y + 1) + d2);
      if (x > 0 && y + 1 < size) d = std::min(d, at(x - 1, y + 1) + d2);
    }
  }
  // A 256 mask gets a ring of 6.4 texels; small masks keep at least 2.
  const float ring = std::max(2.0f, float(size) / 40.0f);
  eng::Image img(size, size, {0, 0, 0, 255});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float d = at(x, y);
      // The grey starts below 0.45, so the outline keeps a sharp step from white. At distance 1
      // with a ring of 6.4, v is about 0.38, stored as 97. A shell without triangles leaves every
      // distance huge and the mask black.
      const float v = d == 0.0f ? 1.0f : d > ring ? 0.0f : 0.45f * (1.0f - d / ring);
      const uint8_t r = uint8_t(std::lround(v * 255.0f));
      img.At(x, y) = {r, r, r, 255};
    }
  }
  return img;
}

std::shared_ptr<eng::Texture> HoleMaskTexture(std::function<eng::MeshData()> makeShell, const glm::mat4& shellToLiquid,
                                              float liquidRadius, int size) {
  // Drawn when a dip first shows it, not at start-up.
  auto t = eng::Texture::Deferred(size, size,
                                  [makeShell = std::move(makeShell), shellToLiquid, liquidRadius, size] {
                                    // The callback owns copies of its inputs, as it may run long
                                    // after the caller's matrix is gone.
                                    return HoleMaskImage(makeShell(), shellToLiquid, liquidRadius, size);
                                  },
                                  {.mipmaps = false, .wrap = eng::TextureWrap::Clamp});
  t->name = "hole mask";
  return t;
}

}  // namespace scene
