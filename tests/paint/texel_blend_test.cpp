#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "engine/paint/texel_blend.h"
#include "paint_fixtures.h"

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
    p.pressure = pressures[rng.Next() % 4];
    if (trial % 5 == 1) {
      p.weights.unit = false;
      for (int& w : p.weights.w) w = int(rng.Next() % 257);
    }
    for (int& c : p.restoreColor) c = trial % 2 ? 256 : int(rng.Next() % 257);
    const bool opaqueSurface = rng.Next() % 4 != 0;  // alpha-blend has a separate path for see-through texels
    std::vector<Rgba8> dst(size_t(n) + 1), decal(size_t(n) + 1), source(size_t(n) + 1);
    // Every few trials a decal that is opaque along the whole run (the inside of a sticker), where
    // full-strength texels simply take the paint colour.
    const bool opaqueDecal = rng.Next() % 4 == 0;
    for (int k = 0; k < n; ++k) {
      dst[size_t(k)] = rng.Texel(opaqueSurface);
      decal[size_t(k)] = Rgba8{rng.Byte(), rng.Byte(), rng.Byte(), opaqueDecal ? uint8_t(255) : rng.Edgy()};
      source[size_t(k)] = rng.Texel(false);
    }
    const bool plainBox = trial % 7 == 0;
    std::vector<Rgba8> expected = dst;
    const Rgba8* d = plainBox ? nullptr : decal.data();
    const int expectedChanged = OneTexelAtATime<kMode>(expected.data(), d, source.data(), n, p);
    for (const VectorPath path : {VectorPath::Best, VectorPath::Sse2, VectorPath::Plain}) {
      std::vector<Rgba8> actual = dst, kept(size_t(n) + 1);
      ChangedRange range;
      const int changed = BlendDecalRun<kMode>(actual.data(), d, source.data(), n, p, kept.data(), &range, path);
      int first = n, last = -1;
      for (int k = 0; k < n; ++k) {
        if (!(expected[size_t(k)] == dst[size_t(k)])) {
          first = std::min(first, k);
          last = k;
        }
      }
      if (last >= 0) {
        ASSERT_EQ(range.first, first) << name << " trial " << trial << " path " << int(path);
        ASSERT_EQ(range.last, last) << name << " trial " << trial << " path " << int(path);
      } else {
        ASSERT_GT(range.first, range.last) << name << " trial " << trial << " path " << int(path);
      }
      kept.back() = dst.back();
      ASSERT_EQ(kept, dst) << name << " trial " << trial << " path " << int(path) << ": the texels as they were";
      ASSERT_EQ(changed, expectedChanged) << name << " trial " << trial << " path " << int(path);
      for (int k = 0; k <= n; ++k) {
        ASSERT_EQ(actual[size_t(k)], expected[size_t(k)])
            << name << " trial " << trial << " path " << int(path) << " texel " << k << " of " << n;
      }
    }
  }
}

TEST(DecalRunBlend, MatchesTheOneTexelAtATimeBlendInEveryMode) {
  CheckMode<PaintBlend::AlphaBlend>("alpha-blend");
  CheckMode<PaintBlend::Restore>("restore");
  CheckMode<PaintBlend::Replace>("replace");
}

// The decal texels a run reads, truncated and clamped, the way the plain formula reads them: any
// instructions, from any first texel of the run; inside, off every edge, backwards, and not a number.
TEST(DecalRunGather, ReadsTheTexelsThePlainFormulaReads) {
  Image texture(37, 23);  // not a whole number of tiles either way
  for (int y = 0; y < texture.height; ++y)
    for (int x = 0; x < texture.width; ++x) texture.At(x, y) = Rgba8{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
  const TiledImage tiled = TiledImage::From(texture);
  for (int y = 0; y < texture.height; ++y)
    for (int x = 0; x < texture.width; ++x) ASSERT_EQ(tiled.At(x, y), texture.At(x, y)) << x << "," << y;
  struct Case {
    float fx0, dfx, fy0, dfy;
  };
  const Case cases[] = {{0.5f, 1.0f, 3.2f, 0.0f},     {-5.0f, 0.7f, -2.0f, 0.4f}, {36.9f, -0.9f, 22.5f, -0.3f},
                        {10.0f, 0.01f, 5.0f, 2.5f},   {-1e6f, 1e5f, 1e6f, -1e5f}, {NAN, 1.0f, 2.0f, NAN},
                        {3.0f, 0.3f, 0.5f, 0.95f}};
  for (const Case& c : cases) {
    for (int first : {0, 5}) {
      for (int n : {1, 7, 8, 13, 64}) {
        std::vector<Rgba8> expected(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
          const float fx = c.fx0 + c.dfx * float(first + k), fy = c.fy0 + c.dfy * float(first + k);
          // Not a number reads the first texel of the row or column.
          const int tx = std::isnan(fx) ? 0 : std::clamp(int(fx), 0, texture.width - 1);
          const int ty = std::isnan(fy) ? 0 : std::clamp(int(fy), 0, texture.height - 1);
          expected[size_t(k)] = texture.At(tx, ty);
        }
        for (const VectorPath path : {VectorPath::Best, VectorPath::Plain}) {
          std::vector<Rgba8> out(static_cast<size_t>(std::max(n, 8)));
          GatherDecalRunTiled(tiled, c.fx0, c.dfx, c.fy0, c.dfy, first, n, out.data(), path);
          out.resize(size_t(n));
          EXPECT_EQ(out, expected) << "start " << c.fx0 << "," << c.fy0 << " first " << first << " n " << n
                                   << " path " << int(path);
        }
      }
    }
  }
}

// Runs side by side along a row, gathered in one call, read what each reads alone.
TEST(DecalRunGather, JobsSideBySideReadWhatEachRunReads) {
  Image texture(29, 31);
  for (int y = 0; y < texture.height; ++y)
    for (int x = 0; x < texture.width; ++x) texture.At(x, y) = Rgba8{uint8_t(3 * x), uint8_t(5 * y), uint8_t(x + y), 255};
  const TiledImage tiled = TiledImage::From(texture);
  std::vector<DecalJob> jobs;
  int x = 40;
  for (int n : {1, 3, 8, 9, 17, 2, 64, 5}) {
    const float t = float(jobs.size());
    jobs.push_back(DecalJob{x, 7, n, 2.0f + t, 0.8f - 0.1f * t, 30.0f - 3.0f * t, -0.6f + 0.2f * t, int(jobs.size()) % 3});
    x += n;
  }
  const int total = x - jobs[0].x;
  std::vector<Rgba8> expected(size_t(total) + 8);
  for (const DecalJob& j : jobs) {
    GatherDecalRunTiled(tiled, j.fx0, j.dfx, j.fy0, j.dfy, j.first, j.count, expected.data() + (j.x - jobs[0].x), VectorPath::Plain);
  }
  expected.resize(size_t(total));
  for (const VectorPath path : {VectorPath::Best, VectorPath::Plain}) {
    std::vector<Rgba8> out(size_t(total) + 8);
    GatherDecalJobsTiled(tiled, jobs.data(), int(jobs.size()), out.data(), path);
    out.resize(size_t(total));
    EXPECT_EQ(out, expected) << "path " << int(path);
  }
}

// Clipping a run to the decal's paint may drop only texels that sample a clear texel: runs of every
// direction and length across stickers with margins, a hole, paint reaching the edge (where samples
// beyond it clamp onto the edge texel), a single painted texel, and none at all.
TEST(DecalRunClipToOpaque, DropsOnlyTexelsThatSampleClearTexels) {
  const int w = 40, h = 30;
  std::vector<Image> stickers;
  Image disc(w, h, Rgba8{0, 0, 0, 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x - 20) * (x - 20) + (y - 15) * (y - 15) < 100 && !(x == 20 && y == 15)) disc.At(x, y) = Rgba8{9, 9, 9, 255};
  stickers.push_back(disc);
  Image edge(w, h, Rgba8{0, 0, 0, 0});
  for (int y = 10; y < 14; ++y) edge.At(w - 1, y) = Rgba8{1, 2, 3, 1};
  stickers.push_back(edge);
  Image dot(w, h, Rgba8{0, 0, 0, 0});
  dot.At(7, 22) = Rgba8{0, 0, 0, 40};
  stickers.push_back(dot);
  stickers.emplace_back(w, h, Rgba8{0, 0, 0, 0});

  Rng rng;
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng.Next() >> 8) * (1.0f / 16777216.0f); };
  for (size_t si = 0; si < stickers.size(); ++si) {
    const TiledImage tiled = TiledImage::From(stickers[si]);
    EXPECT_EQ(tiled.anyOpaque, si != 3);
    int kept = 0, dropped = 0;
    std::vector<DecalJob> jobs, expectedJobs;
    // Coordinates that are not finite keep their whole run (listed first, so that eight-at-a-time
    // code meets them too).
    for (const float bad : {NAN, INFINITY}) {
      jobs.push_back(DecalJob{7, 0, 9, bad, 1.0f, 3.0f, 0.0f, 0});
      jobs.push_back(DecalJob{7, 1, 9, 3.0f, 1.0f, 3.0f, bad, 0});
      if (si != 3) expectedJobs.insert(expectedJobs.end(), jobs.end() - 2, jobs.end());
    }
    for (int trial = 0; trial < 4000; ++trial) {
      const float angle = uniform(0.0f, 6.2831853f), step = uniform(0.05f, 1.6f);
      const float fx0 = uniform(-10.0f, 50.0f), fy0 = uniform(-10.0f, 40.0f);
      const float dfx = std::cos(angle) * step, dfy = std::sin(angle) * step;
      const int n = 1 + int(rng.Next() % 64);
      int first = 0, last = 0;
      const bool any = ClipToOpaque(tiled, fx0, dfx, fy0, dfy, n, &first, &last);
      jobs.push_back(DecalJob{100, trial, n, fx0, dfx, fy0, dfy, 0});
      if (any) expectedJobs.push_back(DecalJob{100 + first, trial, last - first + 1, fx0, dfx, fy0, dfy, first});
      for (int k = 0; k < n; ++k) {
        if (any && k >= first && k <= last) {
          ++kept;
          continue;
        }
        ++dropped;
        const int tx = std::clamp(int(fx0 + dfx * float(k)), 0, w - 1), ty = std::clamp(int(fy0 + dfy * float(k)), 0, h - 1);
        ASSERT_EQ(stickers[si].At(tx, ty).a, 0) << "sticker " << si << " trial " << trial << " texel " << k << " of " << n;
      }
    }
    if (si == 0) {
      EXPECT_GT(dropped, kept);  // most runs miss the disc: the clip does cut
    }
    // Whole lists of jobs, eight at a time where the CPU allows, are cut just the same.
    for (const VectorPath path : {VectorPath::Best, VectorPath::Plain}) {
      std::vector<DecalJob> cut = jobs;
      cut.resize(size_t(ClipJobsToOpaque(tiled, cut.data(), int(cut.size()), path)));
      ASSERT_EQ(cut.size(), expectedJobs.size()) << "sticker " << si << " path " << int(path);
      for (size_t j = 0; j < cut.size(); ++j) {
        ASSERT_EQ(std::make_tuple(cut[j].x, cut[j].y, cut[j].count, cut[j].first),
                  std::make_tuple(expectedJobs[j].x, expectedJobs[j].y, expectedJobs[j].count, expectedJobs[j].first))
            << "sticker " << si << " path " << int(path) << " job " << j;
      }
    }
  }
}

// The eight-at-a-time run test keeps exactly the runs the plain test keeps, for boxes turned every
// way, including ones that miss the surface or see it from behind.
TEST(DecalRunsNearBox, KeepsTheRunsThePlainTestKeeps) {
  const auto map = TexelMap::Build(*painttest::Quad(), {.width = 96, .height = 96});
  const uint32_t count = uint32_t(map->spans().size());
  Rng rng;
  size_t kept = 0;
  for (int trial = 0; trial < 60; ++trial) {
    auto unit = [&] { return float(int(rng.Next() % 2001) - 1000) / 1000.0f; };
    BoxRunTest box;
    for (float& m : box.m) m = unit();
    for (int a = 0; a < 3; ++a) {
      box.m0[a] = unit() * 0.3f;
      box.half[a] = 0.05f + 0.3f * std::fabs(unit());
      box.facing[a] = unit();
    }
    std::vector<uint32_t> best(count), plain(count);
    const int nBest = RunsNearBox(map->spanColumns(), 0, count, box, best.data(), VectorPath::Best);
    const int nPlain = RunsNearBox(map->spanColumns(), 0, count, box, plain.data(), VectorPath::Plain);
    best.resize(size_t(nBest));
    plain.resize(size_t(nPlain));
    EXPECT_EQ(best, plain) << "trial " << trial;
    kept += best.size();
  }
  EXPECT_GT(kept, 0u);                  // some boxes meet the surface
  EXPECT_LT(kept, size_t(count) * 60);  // and some runs are dropped
}

// Clipping eight runs at a time gives exactly the plain clip: the same runs, ends and box coordinates,
// bit for bit, for boxes turned every way (some cut runs at both ends, some miss the surface).
TEST(DecalClipRunsToBox, MatchesThePlainClip) {
  const auto map = TexelMap::Build(*painttest::Quad(), {.width = 96, .height = 96});
  const uint32_t count = uint32_t(map->spans().size());
  Rng rng;
  size_t clipped = 0;
  for (int trial = 0; trial < 60; ++trial) {
    auto unit = [&] { return float(int(rng.Next() % 2001) - 1000) / 1000.0f; };
    BoxRunTest box;
    for (float& m : box.m) m = unit() * 4.0f;
    for (int a = 0; a < 3; ++a) {
      box.m0[a] = unit() * 0.3f;
      box.half[a] = 0.05f + 0.3f * std::fabs(unit());
      box.facing[a] = unit();
    }
    std::vector<uint32_t> near(count);
    std::vector<ClippedRun> best(count), plain(count);
    best.resize(size_t(ClipRunsToBox(*map, 0, count, box, near.data(), best.data(), VectorPath::Best)));
    plain.resize(size_t(ClipRunsToBox(*map, 0, count, box, near.data(), plain.data(), VectorPath::Plain)));
    ASSERT_EQ(best.size(), plain.size()) << "trial " << trial;
    for (size_t r = 0; r < best.size(); ++r) {
      const ClippedRun &b = best[r], &q = plain[r];
      ASSERT_TRUE(b.span == q.span && b.k0 == q.k0 && b.k1 == q.k1 && b.lx == q.lx && b.ly == q.ly && b.dlx == q.dlx &&
                  b.dly == q.dly)
          << "trial " << trial << " run " << r;
      const TexelSpan& s = map->spans()[q.span];
      ASSERT_TRUE(0 <= q.k0 && q.k0 <= q.k1 && q.k1 < int(s.count)) << "trial " << trial << " run " << r;
      clipped += size_t(q.k0 > 0 || q.k1 < int(s.count) - 1);
    }
  }
  EXPECT_GT(clipped, 0u);  // some runs are cut by the box
}

}  // namespace
