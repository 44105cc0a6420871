#include "stages/stickers/build/sticker_art.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/texture.h"

namespace scene {
namespace {

// Signed distances in picture units (the picture spans -1..1), negative inside.
float Circle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }
float Capsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  const glm::vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}
float Box(glm::vec2 p, glm::vec2 c, glm::vec2 half) {
  const glm::vec2 d = glm::abs(p - c) - half;
  return glm::length(glm::max(d, glm::vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
}
float SmoothUnion(float a, float b, float k) {
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1.0f - h);
}
// A five-pointed star of outer radius r.
float Star(glm::vec2 p, glm::vec2 c, float r) {
  constexpr float kPi = 3.14159265f;
  p -= c;
  const float a = std::atan2(p.x, p.y);
  const float seg = 2.0f * kPi / 5.0f;
  const float t = std::fmod(a + kPi + seg * 0.5f, seg) - seg * 0.5f;  // angle from the nearest point
  const float inner = r * 0.45f;
  // The edge between a point (t = 0, radius r) and a notch (t = seg/2, radius inner).
  const float edge = r + (inner - r) * std::fabs(t) / (seg * 0.5f);
  return glm::length(p) - edge;
}

// Coverage of a shape with signed distance d, for a pixel `px` wide: smooth edges.
float Cover(float d, float px) { return std::clamp(0.5f - d / px, 0.0f, 1.0f); }

glm::vec4 Over(glm::vec4 under, glm::vec3 color, float alpha) {
  const float a = alpha + under.a * (1.0f - alpha);
  if (a <= 0.0f) return glm::vec4(0.0f);
  const glm::vec3 rgb = (color * alpha + glm::vec3(under) * under.a * (1.0f - alpha)) / a;
  return {rgb, a};
}

eng::Rgba8 ToRgba8(glm::vec4 c) {
  auto b = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

float Gamepad(glm::vec2 p) {
  const float body = Box(p, {0.0f, 0.05f}, {0.34f, 0.13f}) - 0.1f;
  const float left = Capsule(p, {-0.3f, 0.0f}, {-0.42f, -0.26f}, 0.15f);
  const float right = Capsule(p, {0.3f, 0.0f}, {0.42f, -0.26f}, 0.15f);
  return SmoothUnion(SmoothUnion(body, left, 0.1f), right, 0.1f);
}

}  // namespace

eng::Image WorkshopBadgeImage(int size) {
  eng::Image img(size, size);
  const float px = 2.0f / float(size);
  const glm::vec3 white{1.0f}, orange{1.0f, 0.55f, 0.16f}, deep{0.85f, 0.33f, 0.08f}, ink{0.24f, 0.18f, 0.16f};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p{(float(x) + 0.5f) * px - 1.0f, (float(y) + 0.5f) * px - 1.0f};
      glm::vec4 c(0.0f);
      c = Over(c, white, Cover(Circle(p, {0, 0}, 0.97f), px));
      // The face darkens a little toward the bottom, like a printed gloss.
      const glm::vec3 face = glm::mix(deep, orange, std::clamp(0.6f + 0.5f * p.y, 0.0f, 1.0f));
      c = Over(c, face, Cover(Circle(p, {0, 0}, 0.84f), px));
      c = Over(c, white, Cover(Gamepad(p - glm::vec2(0.0f, -0.08f)), px));
      // Controls on the pad, in the ink colour: a cross on the left, four buttons on the right.
      const glm::vec2 pad = p - glm::vec2(0.0f, -0.08f);
      const float cross =
          std::min(Box(pad, {-0.22f, 0.05f}, {0.085f, 0.028f}), Box(pad, {-0.22f, 0.05f}, {0.028f, 0.085f}));
      float buttons = 1e9f;
      for (glm::vec2 b :
           {glm::vec2{0.22f, 0.12f}, glm::vec2{0.22f, -0.02f}, glm::vec2{0.15f, 0.05f}, glm::vec2{0.29f, 0.05f}})
        buttons = std::min(buttons, Circle(pad, b, 0.03f));
      c = Over(c, ink, Cover(std::min(cross, buttons), px));
      c = Over(c, white, Cover(Star(p, {0.0f, 0.52f}, 0.2f), px));
      img.At(x, y) = ToRgba8(c);
    }
  }
  return img;
}

std::shared_ptr<eng::Texture> WorkshopBadgeTexture(int size) {
  // Drawn when first shown: the sticker stage is not where the game starts.
  auto tex = eng::Texture::Deferred(size, size, [size] { return WorkshopBadgeImage(size); },
                                    {.wrap = eng::TextureWrap::Clamp});
  tex->name = "workshop badge";
  return tex;
}

}  // namespace scene
