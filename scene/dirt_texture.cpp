/*
 * Paints a dirt image for each controller model from seeded noise and hands it out as a shared
 * texture, next to a plain white one for the clean shell. MakeDirt blends three noise layers over
 * a light base colour. The caches hold weak pointers only, so a texture lives as long as a caller
 * keeps it and is built again on the next request after that.
 */
#include "scene/dirt_texture.h"

#include <array>
#include <cmath>

#include "engine/core/image.h"
#include "engine/core/random.h"
#include "engine/render/texture.h"

namespace scene {
namespace {

// Smooth value noise on a wrapped lattice, for blotches that look organic rather than random dots.
class ValueNoise {
 public:
  explicit ValueNoise(uint64_t seed) {
    eng::Random r(seed);
    for (float& v : lattice_) v = r.Value();
  }
  float At(float x, float y) const {
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - float(xi), fy = y - float(yi);
    // The masks wrap both indices into 0..63, negative ones too: -1 & 63 is 63.
    auto L = [&](int i, int j) { return lattice_[size_t((i & 63) + 64 * (j & 63))]; };
    // Smoothstep has zero slope at 0 and 1, so neighbouring cells meet without visible creases.
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    const float a = L(xi, yi), b = L(xi + 1, yi), c = L(xi, yi + 1), d = L(xi + 1, yi + 1);
    // Bilinear blend of the four corners; with both weights at 1 it reduces to d.
    return a + (b - a) * s(fx) + (c - a) * s(fy) + (a - b - c + d) * s(fx) * s(fy);
  }
  // Sums octaves of rising frequency and halved weight. Three octaves weigh 0.5 + 0.25 + 0.125 =
  // 0.875, so the sum does not span the full lattice range.
  float Fbm(float x, float y, int octaves) const {
    float sum = 0, amp = 0.5f, f = 1;
    for (int o = 0; o < octaves; ++o) {
      sum += amp * At(x * f, y * f);
      f *= 2.03f;
      amp *= 0.5f;
    }
    return sum;
  }

 private:
  std::array<float, 64 * 64> lattice_{};
};

eng::Rgba8 Mix(eng::Rgba8 a, eng::Rgba8 b, float t) {
  // Callers pass values outside 0..1 on purpose; the clamp turns them into "none" or "full".
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(float(x) + (float(y) - float(x)) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

eng::Image MakeDirt(models::ControllerModel model) {
  const int n = kShellTextureSize;
  eng::Image img(n, n, {255, 255, 255, 255});
  // Different seeds keep the three layers from sharing one pattern, and adding the model varies
  // them per controller.
  ValueNoise grime(11 + uint64_t(model)), dust(97 + uint64_t(model)), smudge(501 + uint64_t(model));
  const eng::Rgba8 mud{124, 96, 68, 255}, soot{86, 80, 76, 255}, dustColour{196, 186, 160, 255};
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = float(x) / float(n), v = float(y) / float(n);
      eng::Rgba8 c{246, 244, 238, 255};
      // Everywhere a film of dust; over most of the surface blotches of grime and darker smudges.
      c = Mix(c, dustColour, 0.55f + 0.45f * dust.Fbm(u * 24, v * 24, 3));
      const float g = grime.Fbm(u * 7, v * 7, 4);
      // No mud up to g = 0.32, full mud from 0.6325 (0.32 + 1/3.2); g = 0.5 mixes in about 58%.
      c = Mix(c, mud, (g - 0.32f) * 3.2f);
      const float sm = smudge.Fbm(u * 4 + 3, v * 4, 3);
      // Starts at 0.52 and is full at 0.77; drawn after the mud, so soot covers it.
      c = Mix(c, soot, (sm - 0.52f) * 4.0f);
      img.At(x, y) = c;
    }
  }
  return img;
}

}  // namespace

std::shared_ptr<eng::Texture> DirtTexture(models::ControllerModel model) {
  static std::weak_ptr<eng::Texture> cache[models::kControllerModelCount];
  auto& slot = cache[int(model)];
  if (auto t = slot.lock()) return t;
  auto t = eng::Texture::FromImage(MakeDirt(model), {.mipmaps = true});
  slot = t;
  return t;
}

std::shared_ptr<eng::Texture> CleanShellTexture() {
  static std::weak_ptr<eng::Texture> cache;
  if (auto t = cache.lock()) return t;
  auto t = eng::Texture::FromImage(eng::Image(kShellTextureSize, kShellTextureSize, {255, 255, 255, 255}), {.mipmaps = true});
  cache = t;
  return t;
}

}  // namespace scene
