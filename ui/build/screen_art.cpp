#include "ui/build/screen_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/image.h"
#include "engine/render/texture.h"

namespace scene::art {
namespace {

using glm::vec2;
using glm::vec4;

constexpr float kPi = 3.14159265358979f;

eng::Rgba8 ToRgba(const vec4& c) {
  auto u = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

float Capsule(vec2 p, vec2 a, vec2 b, float r) {
  const vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

float RoundBox(vec2 p, vec2 centre, vec2 half, float r) {
  const vec2 q = glm::abs(p - centre) - half + vec2(r);
  return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Signed distance to a closed polygon (negative inside).
float Polygon(vec2 p, const std::vector<vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const vec2 e = v[j] - v[i], w = p - v[i];
    const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Rasterises a shape: `fill` inside, `rim` on the last `rimWidth` pixels of the inside, anti-aliased
// over one pixel at the edge. Coordinates are pixels with (0, 0) at the bottom left.
std::shared_ptr<eng::Texture> Draw(int size, const std::function<float(vec2)>& sdf, const vec4& fill, const vec4& rim,
                                   float rimWidth) {
  eng::Image img(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float d = sdf(vec2(float(x) + 0.5f, float(y) + 0.5f));
      const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      const float inner = std::clamp(-d - rimWidth + 0.5f, 0.0f, 1.0f);  // 1 well inside the rim
      vec4 c = rim + (fill - rim) * inner;
      c.a *= cover;
      img.At(x, y) = ToRgba(c);
    }
  }
  return eng::Texture::FromImage(std::move(img), {.mipmaps = true, .wrap = eng::TextureWrap::Clamp});
}

}  // namespace

std::shared_ptr<eng::Texture> StarTexture(int size, const vec4& fill, const vec4& rim) {
  const float s = float(size);
  std::vector<vec2> points;
  for (int i = 0; i < 10; ++i) {
    const float a = kPi * 0.5f + float(i) * kPi / 5.0f;  // the first point straight up
    const float r = (i % 2 == 0 ? 0.47f : 0.2f) * s;
    points.emplace_back(s * 0.5f + std::cos(a) * r, s * 0.53f + std::sin(a) * r);
  }
  return Draw(
      size, [&](vec2 p) { return Polygon(p, points); }, fill, rim, s * 0.06f);
}

std::shared_ptr<eng::Texture> FingerTexture(int size) {
  const float s = float(size) / 128.0f;
  auto shape = [s](vec2 p) {
    p /= s;
    // Index finger up, three folded fingers on the palm, the thumb along the left.
    float d = Capsule(p, {60, 112}, {60, 62}, 11);
    d = std::min(d, RoundBox(p, {70, 40}, {27, 28}, 14));
    d = std::min(d, Capsule(p, {79, 68}, {79, 56}, 10));
    d = std::min(d, Capsule(p, {96, 62}, {96, 50}, 9));
    d = std::min(d, Capsule(p, {40, 54}, {30, 72}, 9));
    return d * s;
  };
  return Draw(size, shape, vec4(1.0f), vec4(0.24f, 0.18f, 0.16f, 1.0f), 4.0f * s);
}

std::shared_ptr<eng::Texture> GearTexture(int size, const vec4& color) {
  const float s = float(size);
  auto shape = [s](vec2 p) {
    const vec2 q = p - vec2(s * 0.5f);
    const float r = glm::length(q);
    const float a = std::atan2(q.y, q.x);
    // Eight teeth: the outer radius rises steeply where the angle nears a tooth's centre.
    const float t = std::clamp((std::cos(a * 8.0f) - 0.1f) / 0.4f, 0.0f, 1.0f);
    const float outer = s * (0.36f + 0.1f * t * t * (3.0f - 2.0f * t));
    const float body = r - outer;
    const float hole = s * 0.15f - r;
    return std::max(body, hole);
  };
  return Draw(size, shape, color, color, 1.0f);
}

}  // namespace scene::art
