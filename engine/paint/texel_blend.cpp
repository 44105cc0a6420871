#include "engine/paint/texel_blend.h"

// The decal run kernels (texel_blend.h) in three forms, one file per instruction set:
//   texel_blend.cpp       the public functions, each choosing the best form this CPU runs (or the one
//                         a test asks for), and the plain form: the reference the others match texel
//                         for texel, and what runs where no vector form exists;
//   texel_blend_sse2.cpp  the run blend four texels per step (every x86-64 CPU has SSE2);
//   texel_blend_avx2.cpp  the blend and the gather eight texels per step, the box and opaque tests
//                         eight runs per step, taken when the CPU reports AVX2;
//   detail/texel_blend_kernels.h  the plain per-texel blend they share and the vector entry points.
// A change to the arithmetic goes into every form; tests/paint/texel_blend_test.cpp compares them.

// Hot loops: let GCC unswitch and unroll them in optimised builds, as in brushes.cpp.
#if defined(__GNUC__) && !defined(__clang__) && defined(NDEBUG)
#pragma GCC optimize("O3")
#endif

#include <climits>
#include <cmath>

#include "engine/paint/detail/texel_blend_kernels.h"

namespace eng {
namespace texelblend {

#if defined(PAINT_HAS_AVX2)
using avx2::ClipJobsToOpaqueAvx2;
using avx2::ClipRunsAvx2;
using avx2::DecalRunAvx2;
using avx2::GatherJobsTiledAvx2;
using avx2::GatherTiledAvx2;
using avx2::HasAvx2;
using avx2::RunsNearBoxAvx2;
#endif
#if defined(__SSE2__)
using sse2::DecalRunSse2;
#endif

TiledImage TiledImage::From(const Image& image) {
  TiledImage t;
  t.width = image.width;
  t.height = image.height;
  // An odd number of tiles (cache lines) per tile row, so that a decal read down its columns does not
  // land every tile on the same few cache sets (a power-of-two stride would).
  t.tilesX = ((image.width + 3) / 4) | 1;
  const int tilesY = (image.height + 3) / 4;
  t.texels.resize(size_t(t.tilesX) * size_t(tilesY) * 16);
  if (image.Empty()) return t;
  for (int y = 0; y < tilesY * 4; ++y) {
    const Rgba8* row = image.pixels.data() + size_t(std::min(y, image.height - 1)) * size_t(image.width);
    Rgba8* to = t.texels.data() + size_t(y >> 2) * size_t(t.tilesX) * 16 + size_t(y & 3) * 4;
    // Four texels of the row per tile; the last tile repeats the row's last texel.
    const int whole = image.width / 4;
    for (int tx = 0; tx < whole; ++tx) std::memcpy(to + size_t(tx) * 16, row + tx * 4, 4 * sizeof(Rgba8));
    for (int x = whole * 4; x < t.tilesX * 4; ++x)
      to[size_t(x >> 2) * 16 + size_t(x & 3)] = row[std::min(x, image.width - 1)];
  }
  // The octagon around the texels that are not clear. An edge texel stands for every sample clamped
  // onto it, so its square reaches far past the edge.
  constexpr float kFar = 1e7f;
  for (int a = 0; a < 4; ++a) {
    t.lo[a] = INFINITY;
    t.hi[a] = -INFINITY;
  }
  for (int y = 0; y < image.height; ++y) {
    const Rgba8* row = image.pixels.data() + size_t(y) * size_t(image.width);
    const float y0 = y == 0 ? -kFar : float(y), y1 = y == image.height - 1 ? kFar : float(y + 1);
    for (int x = 0; x < image.width; ++x) {
      if (row[x].a == 0) continue;
      t.anyOpaque = true;
      const float x0 = x == 0 ? -kFar : float(x), x1 = x == image.width - 1 ? kFar : float(x + 1);
      for (int a = 0; a < 4; ++a) {
        const float ax = TiledImage::kAxisX[a], ay = TiledImage::kAxisY[a];
        // A linear function's extremes over the square lie at its corners.
        const float c00 = ax * x0 + ay * y0, c10 = ax * x1 + ay * y0, c01 = ax * x0 + ay * y1, c11 = ax * x1 + ay * y1;
        t.lo[a] = std::min({t.lo[a], c00, c10, c01, c11});
        t.hi[a] = std::max({t.hi[a], c00, c10, c01, c11});
      }
    }
  }
  return t;
}

void GatherDecalRunTiled(const TiledImage& texture, float fx0, float dfx, float fy0, float dfy, int first, int n,
                         Rgba8* out, VectorPath path) {
  if (n <= 0) return;
#if defined(PAINT_HAS_AVX2)
  if (path == VectorPath::Best && HasAvx2() && texture.texels.size() <= size_t(INT32_MAX)) {
    GatherTiledAvx2(texture, fx0, dfx, fy0, dfy, first, n, out);
    return;
  }
#else
  (void)path;
#endif
  const int tw1 = texture.width - 1, th1 = texture.height - 1;
  for (int k = 0; k < n; ++k) {
    const int tx = std::min(tw1, std::max(0, int(fx0 + dfx * float(first + k))));
    const int ty = std::min(th1, std::max(0, int(fy0 + dfy * float(first + k))));
    out[k] = texture.At(tx, ty);
  }
}

void GatherDecalJobsTiled(const TiledImage& texture, const DecalJob* jobs, int count, Rgba8* out, VectorPath path) {
  if (count <= 0) return;
#if defined(PAINT_HAS_AVX2)
  if (path == VectorPath::Best && HasAvx2() && texture.texels.size() <= size_t(INT32_MAX)) {
    GatherJobsTiledAvx2(texture, jobs, count, out);
    return;
  }
#endif
  for (int j = 0; j < count; ++j) {
    GatherDecalRunTiled(texture, jobs[j].fx0, jobs[j].dfx, jobs[j].fy0, jobs[j].dfy, jobs[j].first, jobs[j].count,
                        out + (jobs[j].x - jobs[0].x), path);
  }
}

bool ClipToOpaque(const TiledImage& texture, float fx0, float dfx, float fy0, float dfy, int n, int* first, int* last) {
  *first = 0;
  *last = n - 1;
  if (!texture.anyOpaque) return false;
  if (!(std::isfinite(fx0) && std::isfinite(fy0) && std::isfinite(dfx) && std::isfinite(dfy))) return n > 0;
  float kLo = 0.0f, kHi = float(n - 1);
  for (int a = 0; a < 4; ++a) {
    const float u0 = TiledImage::kAxisX[a] * fx0 + TiledImage::kAxisY[a] * fy0;
    const float du = TiledImage::kAxisX[a] * dfx + TiledImage::kAxisY[a] * dfy;
    const float lo = texture.lo[a] - kOpaqueSlack, hi = texture.hi[a] + kOpaqueSlack;
    if (std::fabs(du) < 1e-12f) {
      if (u0 < lo || u0 > hi) return false;
      continue;
    }
    const float inv = 1.0f / du;
    const float t1 = (lo - u0) * inv, t2 = (hi - u0) * inv;
    kLo = std::max(kLo, std::min(t1, t2));
    kHi = std::min(kHi, std::max(t1, t2));
  }
  if (!(kLo <= kHi)) return false;
  *first = int(std::ceil(kLo));
  *last = int(std::floor(kHi));
  return *first <= *last;
}

int ClipJobsToOpaque(const TiledImage& texture, DecalJob* jobs, int count, VectorPath path) {
  if (!texture.anyOpaque) return 0;
  int kept = 0, i = 0;
#if defined(PAINT_HAS_AVX2)
  if (path == VectorPath::Best && HasAvx2()) i = ClipJobsToOpaqueAvx2(texture, jobs, count, &kept);
#else
  (void)path;
#endif
  for (; i < count; ++i) {
    int first = 0, last = 0;
    if (!ClipToOpaque(texture, jobs[i].fx0, jobs[i].dfx, jobs[i].fy0, jobs[i].dfy, jobs[i].count, &first, &last))
      continue;
    DecalJob job = jobs[i];
    job.x += first;
    job.count = last - first + 1;
    job.first = first;
    jobs[kept++] = job;
  }
  return kept;
}

template <PaintBlend kMode>
int BlendDecalRun(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p, Rgba8* keep,
                  ChangedRange* range, VectorPath path) {
  ChangedRange unused;
  if (!range) range = &unused;
#if defined(PAINT_HAS_AVX2)
  if (path == VectorPath::Best && HasAvx2()) return DecalRunAvx2<kMode>(px, decal, source, n, p, keep, range);
#endif
  if (keep) std::copy(px, px + n, keep);
#if defined(__SSE2__)
  if (path != VectorPath::Plain) return DecalRunSse2<kMode>(px, decal, source, n, p, range);
#endif
  int changed = 0;
  for (int k = 0; k < n; ++k) {
    const int one =
        DecalTexel<kMode>(px + k, decal ? decal[k] : Rgba8{255, 255, 255, 255}, source ? source + k : nullptr, p);
    if (one) range->Add(k);
    changed += one;
  }
  return changed;
}

int RunsNearBox(const TexelMap::SpanColumns& c, uint32_t first, uint32_t last, const BoxRunTest& b, uint32_t* out,
                VectorPath path) {
  int n = 0;
  uint32_t i = first;
#if defined(PAINT_HAS_AVX2)
  if (path == VectorPath::Best && HasAvx2()) i = RunsNearBoxAvx2(c, first, last, b, out, &n);
#else
  (void)path;
#endif
  for (; i < last; ++i) {
    if (c.nx[i] * b.facing[0] + c.ny[i] * b.facing[1] + c.nz[i] * b.facing[2] <= 0.0f) continue;
    const float px = c.p0x[i], py = c.p0y[i], pz = c.p0z[i];
    const float l0[3] = {b.m[0] * px + b.m[3] * py + b.m[6] * pz + b.m0[0],
                         b.m[1] * px + b.m[4] * py + b.m[7] * pz + b.m0[1],
                         b.m[2] * px + b.m[5] * py + b.m[8] * pz + b.m0[2]};
    const bool multi = c.last[i] > 0.0f;
    const float dx = c.dpx[i], dy = c.dpy[i], dz = c.dpz[i];
    const float dl[3] = {multi ? b.m[0] * dx + b.m[3] * dy + b.m[6] * dz : 0.0f,
                         multi ? b.m[1] * dx + b.m[4] * dy + b.m[7] * dz : 0.0f,
                         multi ? b.m[2] * dx + b.m[5] * dy + b.m[8] * dz : 0.0f};
    bool outside = false;
    for (int a = 0; a < 3; ++a) {
      const float e = l0[a] + dl[a] * c.last[i];
      outside |= (l0[a] > b.half[a] && e > b.half[a]) || (l0[a] < -b.half[a] && e < -b.half[a]);
    }
    if (!outside) out[n++] = i;
  }
  return n;
}

namespace {

// One run clipped to the box the plain way (the facing and ends test is RunsNearBox's): false when
// no texel of it lies in the box.
bool ClipOne(const TexelMap& map, uint32_t index, const BoxRunTest& b, ClippedRun* out) {
  const TexelSpan& s = map.spans()[index];
  // Box coordinates are affine along the run: clip the run against the box's three slabs.
  const float px = s.p0.x, py = s.p0.y, pz = s.p0.z;
  const float l0[3] = {b.m[0] * px + b.m[3] * py + b.m[6] * pz + b.m0[0],
                       b.m[1] * px + b.m[4] * py + b.m[7] * pz + b.m0[1],
                       b.m[2] * px + b.m[5] * py + b.m[8] * pz + b.m0[2]};
  const bool multi = s.count > 1;
  const float dx = s.dp.x, dy = s.dp.y, dz = s.dp.z;
  const float dl[3] = {multi ? b.m[0] * dx + b.m[3] * dy + b.m[6] * dz : 0.0f,
                       multi ? b.m[1] * dx + b.m[4] * dy + b.m[7] * dz : 0.0f,
                       multi ? b.m[2] * dx + b.m[5] * dy + b.m[8] * dz : 0.0f};
  float kLo = 0.0f, kHi = float(s.count - 1);
  for (int ax = 0; ax < 3; ++ax) {
    if (std::fabs(dl[ax]) < 1e-12f) {
      if (std::fabs(l0[ax]) > b.half[ax]) kHi = -1.0f;
      continue;
    }
    // One division per axis: the ends are checked exactly below, so a last-bit difference in the
    // solved interval changes nothing.
    const float inv = 1.0f / dl[ax];
    const float t1 = (-b.half[ax] - l0[ax]) * inv, t2 = (b.half[ax] - l0[ax]) * inv;
    kLo = std::max(kLo, std::min(t1, t2));
    kHi = std::min(kHi, std::max(t1, t2));
  }
  if (!(kLo <= kHi)) return false;
  // One texel wider than the solved interval on each side (rounding), then both ends are checked
  // exactly; kLo and kHi lie within 0 .. count - 1 here, so the conversions are safe.
  int k0 = std::max(0, int(kLo) - 1), k1 = std::min(int(s.count) - 1, int(kHi) + 1);
  auto inBox = [&](int k) {
    bool in = true;
    for (int a = 0; a < 3; ++a) in = in && std::fabs(l0[a] + dl[a] * float(k)) <= b.half[a];
    return in;
  };
  while (k0 <= k1 && !inBox(k0)) ++k0;
  while (k1 >= k0 && !inBox(k1)) --k1;
  if (k0 > k1) return false;
  *out = ClippedRun{index, k0, k1, l0[0] + dl[0] * float(k0), l0[1] + dl[1] * float(k0), dl[0], dl[1]};
  return true;
}

}  // namespace

int ClipRunsToBox(const TexelMap& map, uint32_t first, uint32_t last, const BoxRunTest& box, uint32_t* near,
                  ClippedRun* out, VectorPath path) {
  int n = 0;
  uint32_t i = first;
#if defined(PAINT_HAS_AVX2)
  if (path == VectorPath::Best && HasAvx2()) i = ClipRunsAvx2(map, first, last, box, out, &n, &ClipOne);
#endif
  const int nearCount =
      RunsNearBox(map.spanColumns(), i, last, box, near, path == VectorPath::Best ? VectorPath::Sse2 : path);
  for (int r = 0; r < nearCount; ++r) {
    if (ClipOne(map, near[r], box, out + n)) ++n;
  }
  return n;
}

template int BlendDecalRun<PaintBlend::AlphaBlend>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&,
                                                   Rgba8*, ChangedRange*, VectorPath);
template int BlendDecalRun<PaintBlend::Restore>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&, Rgba8*,
                                                ChangedRange*, VectorPath);
template int BlendDecalRun<PaintBlend::Replace>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&, Rgba8*,
                                                ChangedRange*, VectorPath);

}  // namespace texelblend
}  // namespace eng
