#include "stages/spray/build/spray_art.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "engine/core/random.h"
#include "engine/render/texture.h"

namespace scene {
namespace {

uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Fills the triangle (a, b, c), in pixel units, into `mask` (one float a texel, 1 inside).
void FillTriangle(std::vector<float>& mask, int w, int h, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
  const auto edge = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const float area = edge(a, b, c);
  if (std::fabs(area) < 1e-9f) return;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const glm::vec2 p{float(x) + 0.5f, float(y) + 0.5f};
      const float w0 = edge(b, c, p) / area, w1 = edge(c, a, p) / area, w2 = edge(a, b, p) / area;
      if (w0 >= 0 && w1 >= 0 && w2 >= 0) mask[size_t(y) * size_t(w) + size_t(x)] = 1.0f;
    }
  }
}

}  // namespace

eng::Image SprayImage(int size) {
  eng::Image img(size, size, eng::Rgba8{255, 255, 255, 0});
  eng::Random rng(0x5B1A7u);
  const float half = 0.5f * float(size);
  std::vector<float> alpha(size_t(size) * size_t(size), 0.0f);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float r = glm::length(glm::vec2(float(x) + 0.5f - half, float(y) + 0.5f - half)) / half;
      // Grain: some texels take little paint, so overlapping splats leave a fine speckle.
      const float grain = rng.Value() < 0.35f ? 0.35f : 1.0f;
      alpha[size_t(y) * size_t(size) + size_t(x)] = 0.6f * (1.0f - Smooth(0.25f, 0.95f, r)) * grain;
    }
  }
  // Droplets flung past the core: a few small dots toward the rim.
  const int drops = std::max(4, size / 5);
  for (int i = 0; i < drops; ++i) {
    const float angle = rng.Range(0.0f, 6.2831853f);
    const float dist = rng.Range(0.45f, 0.85f) * half;
    const float radius = rng.Range(0.6f, 1.4f) * float(size) / 64.0f;
    const glm::vec2 c{half + std::cos(angle) * dist, half + std::sin(angle) * dist};
    const float strength = rng.Range(0.25f, 0.5f);
    for (int y = std::max(0, int(c.y - radius - 1)); y <= std::min(size - 1, int(c.y + radius + 1)); ++y) {
      for (int x = std::max(0, int(c.x - radius - 1)); x <= std::min(size - 1, int(c.x + radius + 1)); ++x) {
        const float d = glm::length(glm::vec2(float(x) + 0.5f, float(y) + 0.5f) - c);
        const float a = strength * (1.0f - Smooth(radius * 0.5f, radius + 0.5f, d));
        float& dst = alpha[size_t(y) * size_t(size) + size_t(x)];
        dst = std::max(dst, a);
      }
    }
  }
  for (size_t i = 0; i < alpha.size(); ++i) img.pixels[i].a = ToByte(alpha[i]);
  // The box's edge must never show: the outermost texels stay clear.
  for (int k = 0; k < size; ++k) {
    img.At(k, 0).a = img.At(k, size - 1).a = img.At(0, k).a = img.At(size - 1, k).a = 0;
  }
  return img;
}

eng::Image MouldImage(int size) {
  eng::Image img(size, size);
  eng::Random rng(0x3A0Du);
  // An opaque sheet of pale blue-grey plastic: it hides what lies under it instead of laying a milky
  // film over the shell's paint, and reads as a separate piece against a white shell. The shell shows
  // only through the layer's openings, in its true colours.
  for (eng::Rgba8& p : img.pixels) {
    const float grain = rng.Range(-0.015f, 0.015f);
    p = {ToByte(0.80f + grain), ToByte(0.86f + grain), ToByte(0.92f + grain), 255};
  }
  return img;
}

eng::Image ShellOutlineImage(game::Controller model, int width) {
  const int height = std::max(1, width * 3 / 4);
  // Drawn at twice the size and averaged down, for a smooth edge.
  const int w2 = width * 2, h2 = height * 2;
  std::vector<float> mask(size_t(w2) * size_t(h2), 0.0f);
  const models::ModelMesh shell = models::BuildShell(model);
  const eng::MeshData& m = shell.mesh;
  const auto toPixels = [&](glm::vec2 uv) { return glm::vec2(uv.x * float(w2), (uv.y - 0.25f) / 0.75f * float(h2)); };
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
    const glm::vec3 n = m.normals[ia] + m.normals[ib] + m.normals[ic];
    if (n.y <= 0.3f * glm::length(n)) continue;  // the top, as seen from above
    FillTriangle(mask, w2, h2, toPixels(m.uvs[ia]), toPixels(m.uvs[ib]), toPixels(m.uvs[ic]));
  }
  eng::Image img(width, height, eng::Rgba8{214, 214, 220, 0});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum = 0.0f;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) sum += mask[size_t(2 * y + dy) * size_t(w2) + size_t(2 * x + dx)];
      }
      img.At(x, y).a = ToByte(sum * 0.25f);
    }
  }
  return img;
}

// One texture per key, made on first use and shared while anything holds it.
template <class Key, class Make>
std::shared_ptr<eng::Texture> Cached(std::map<Key, std::weak_ptr<eng::Texture>>& made, Key key, Make&& make) {
  if (auto t = made[key].lock()) return t;
  std::shared_ptr<eng::Texture> t = make();
  made[key] = t;
  return t;
}

std::shared_ptr<eng::Texture> SprayTexture(int size) {
  static std::map<int, std::weak_ptr<eng::Texture>> made;
  return Cached(made, size, [size] {
    auto t = eng::Texture::FromImage(SprayImage(size), {.wrap = eng::TextureWrap::Clamp});
    t->name = "spray splat";
    return t;
  });
}

std::shared_ptr<eng::Texture> MouldTexture(int size) {
  static std::map<int, std::weak_ptr<eng::Texture>> made;
  return Cached(made, size, [size] {
    // Drawn when first shown or painted: the spray stage is not where the game starts.
    auto t = eng::Texture::Deferred(size, size, [size] { return MouldImage(size); });
    t->name = "mould plastic";
    return t;
  });
}

std::shared_ptr<eng::Texture> ShellOutlineTexture(game::Controller model) {
  static std::map<int, std::weak_ptr<eng::Texture>> made;
  return Cached(made, int(model), [model] {
    constexpr int kWidth = 128;
    auto t =
        eng::Texture::Deferred(kWidth, std::max(1, kWidth * 3 / 4),
                               [model] { return ShellOutlineImage(model, kWidth); }, {.wrap = eng::TextureWrap::Clamp});
    t->name = std::string("outline ") + game::ControllerName(model);
    return t;
  });
}

}  // namespace scene
