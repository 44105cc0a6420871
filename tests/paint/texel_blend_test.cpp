#include <gtest/gtest.h>

#include <vector>

#include "engine/paint/texel_blend.h"

namespace {

using namespace eng;
using namespace eng::texelblend;

// The decal's blend one texel at a time, as the stamp defines it: the tinted texel, a strength from
// the mode (tinted alpha, the decal's own alpha, or the pressure alone), nothing at strength 0.
template <PaintBlend kMode>
int OneTexelAtATime(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p) {
  int changed = 0;
  for (int k = 0; k < n; ++k) {
    Rgba8 c = p.tint;
    int shape = 255;
    if (decal) {
      c = decal[k];
      shape = c.a;
      if (!p.whiteTint) {
        c = Rgba8{uint8_t((c.r * p.tint.r + 127) / 255), uint8_t((c.g * p.tint.g + 127) / 255),
                  uint8_t((c.b * p.tint.b + 127) / 255), uint8_t((c.a * p.tint.a + 127) / 255)};
      }
    }
    int w = p.pressure;
    if (kMode == PaintBlend::AlphaBlend) w = (int(c.a) + (c.a >> 7)) * p.pressure >> 8;
    if (kMode == PaintBlend::Restore) w = (shape + (shape >> 7)) * p.pressure >> 8;
    if (w <= 0) continue;
    if (kMode == PaintBlend::Restore) c = RestoreTarget(source[k], p.restoreColor);
    changed += BlendTexel<kMode>(px + k, c, w, p.weights);
  }
  return changed;
}

struct Rng {
  uint32_t s = 2463534242u;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  uint8_t Byte() { return uint8_t(Next() >> 24); }
  // Mostly the extremes, where rounding and the special cases live.
  uint8_t Edgy() {
    const uint32_t r = Next() % 8;
    return r == 0 ? 0 : r == 1 ? 255 : r == 2 ? 1 : r == 3 ? 254 : Byte();
  }
  Rgba8 Texel(bool opaqueOnly) {
    return Rgba8{Byte(), Byte(), Byte(), opaqueOnly ? uint8_t(255) : Edgy()};
  }
};

template <PaintBlend kMode>
void CheckMode(const char* name) {
  Rng rng;
  const int pressures[] = {256, 255, 128, 1};
  for (int trial = 0; trial < 400; ++trial) {
    const int n = int(rng.Next() % 68);  // up to a run's length plus a vector's tail
    DecalRunParams p;
    if (trial % 3) {
      p.tint = Rgba8{rng.Edgy(), rng.Edgy(), rng.Edgy(), rng.Edgy()};
      p.whiteTint = Same(p.tint, Rgba8{255, 255, 255, 255});
    }
    p.pressure = pressures[trial % 4];
    if (trial % 5 == 1) {
      p.weights.unit = false;
      for (int& w : p.weights.w) w = int(rng.Next() % 257);
    }
    for (int& c : p.restoreColor) c = trial % 2 ? 256 : int(rng.Next() % 257);
    const bool opaqueSurface = trial % 4 != 3;  // alpha-blend has a separate path for see-through texels
    std::vector<Rgba8> dst(size_t(n) + 1), decal(size_t(n) + 1), source(size_t(n) + 1);
    for (int k = 0; k < n; ++k) {
      dst[size_t(k)] = rng.Texel(opaqueSurface);
      decal[size_t(k)] = Rgba8{rng.Byte(), rng.Byte(), rng.Byte(), rng.Edgy()};
      source[size_t(k)] = rng.Texel(false);
    }
    const bool plainBox = trial % 7 == 0;
    std::vector<Rgba8> expected = dst, actual = dst;
    const Rgba8* d = plainBox ? nullptr : decal.data();
    const int expectedChanged = OneTexelAtATime<kMode>(expected.data(), d, source.data(), n, p);
    const int changed = BlendDecalRun<kMode>(actual.data(), d, source.data(), n, p);
    ASSERT_EQ(changed, expectedChanged) << name << " trial " << trial;
    for (int k = 0; k <= n; ++k) {
      ASSERT_EQ(actual[size_t(k)], expected[size_t(k)]) << name << " trial " << trial << " texel " << k << " of " << n;
    }
  }
}

TEST(DecalRunBlend, MatchesTheOneTexelAtATimeBlendInEveryMode) {
  CheckMode<PaintBlend::AlphaBlend>("alpha-blend");
  CheckMode<PaintBlend::Restore>("restore");
  CheckMode<PaintBlend::Replace>("replace");
}

}  // namespace
