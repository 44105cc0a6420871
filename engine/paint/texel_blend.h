#pragma once
// Texel blending shared by the brush stamps (brushes.cpp): the per-texel formulas in fixed point, and
// the decal's run kernel, which blends a whole run of texels at once (several texels per instruction
// where the CPU allows). Internal to the painting kit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/image.h"
#include "engine/paint/brushes.h"
#include "engine/paint/texel_map.h"

namespace eng {
namespace texelblend {

#if defined(__GNUC__)
#define PAINT_INLINE inline __attribute__((always_inline))
#else
#define PAINT_INLINE inline
#endif

inline uint8_t Byte(float v) { return uint8_t(std::min(255.0f, std::max(0.0f, v)) + 0.5f); }

// Strength 0..1 as a fixed-point weight 0..256, so full strength is exact.
inline int Weight256(float a) { return int(std::min(1.0f, std::max(0.0f, a)) * 256.0f + 0.5f); }

// d + (s - d) * w / 256, rounded; exact at w = 0 and w = 256. Equal to (d (256 - w) + s w + 128) >> 8,
// which the run kernel computes in 16-bit lanes (it never exceeds 65408).
PAINT_INLINE int Lerp256(int d, int s, int w) { return d + (((s - d) * w + 128) >> 8); }

inline bool Same(Rgba8 a, Rgba8 b) {
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

// Non-premultiplied "over" onto a texel that is not opaque: a transparent texel's colour does not tint
// the paint. a is the paint's strength 0..1.
inline Rgba8 OverTransparent(Rgba8 dst, Rgba8 src, float a) {
  const float da = float(dst.a) * (1.0f - a);
  const float sa = a * 255.0f;
  const float al = sa + da;
  if (al <= 0.0f) return dst;
  const float k = 1.0f / al;
  return Rgba8{Byte((src.r * sa + dst.r * da) * k), Byte((src.g * sa + dst.g * da) * k),
               Byte((src.b * sa + dst.b * da) * k), Byte(al)};
}

// Per-channel share of a stamp's change, as weights 0..256.
struct ChannelWeights {
  bool unit = true;  // all four at 256: the blended texel is taken as it is
  int w[4] = {256, 256, 256, 256};
};

// Blends src into *px by strength w (0..256) in mode kMode (restore's src is already source x colour).
// Returns 1 when the texel changed.
template <PaintBlend kMode>
PAINT_INLINE int BlendTexel(Rgba8* px, Rgba8 src, int w, const ChannelWeights& cw) {
  const Rgba8 dst = *px;
  Rgba8 out;
  if constexpr (kMode == PaintBlend::AlphaBlend) {
    if (dst.a == 255) {
      out = Rgba8{uint8_t(Lerp256(dst.r, src.r, w)), uint8_t(Lerp256(dst.g, src.g, w)),
                  uint8_t(Lerp256(dst.b, src.b, w)), 255};
    } else {
      out = OverTransparent(dst, src, float(w) * (1.0f / 256.0f));
      if (out.a == 0 && dst.a == 0) return 0;
    }
  } else {
    out = Rgba8{uint8_t(Lerp256(dst.r, src.r, w)), uint8_t(Lerp256(dst.g, src.g, w)),
                uint8_t(Lerp256(dst.b, src.b, w)), uint8_t(Lerp256(dst.a, src.a, w))};
  }
  if (!cw.unit) {
    out = Rgba8{uint8_t(Lerp256(dst.r, out.r, cw.w[0])), uint8_t(Lerp256(dst.g, out.g, cw.w[1])),
                uint8_t(Lerp256(dst.b, out.b, cw.w[2])), uint8_t(Lerp256(dst.a, out.a, cw.w[3]))};
  }
  *px = out;
  return Same(out, dst) ? 0 : 1;
}

// Restore's target for a source texel: source x the surface colour (weights 0..256), rounded.
inline Rgba8 RestoreTarget(Rgba8 s, const int color[4]) {
  return Rgba8{uint8_t((s.r * color[0] + 128) >> 8), uint8_t((s.g * color[1] + 128) >> 8),
               uint8_t((s.b * color[2] + 128) >> 8), uint8_t((s.a * color[3] + 128) >> 8)};
}

// What a decal paints along one run, besides the texels under it.
struct DecalRunParams {
  Rgba8 tint{255, 255, 255, 255};  // the brush colour, multiplied into each decal texel
  bool whiteTint = true;           // tint is opaque white: texels are taken as they are
  int pressure = 256;              // 1..256
  ChannelWeights weights;
  int restoreColor[4] = {256, 256, 256, 256};  // restore: the surface colour as weights
};

// Which instructions the run functions use: the best this CPU has, or a lesser path (tests compare them).
enum class VectorPath { Best, Sse2, Plain };

// A decal texture copied into tiles of 4 x 4 texels, one cache line each: a stamp turned any way
// then reads few cache lines per run, where rows of texels would cost a line per texel for a decal
// walked down its columns. The last tiles are padded by repeating the edge texels.
struct TiledImage {
  int width = 0, height = 0;
  int tilesX = 0;              // tiles stored per tile row (one more than needed when that is even)
  std::vector<Rgba8> texels;  // tile (x / 4, y / 4) holds its 16 texels row by row
  // Where the texels that are not fully transparent lie, as an octagon in texture coordinates: every
  // point p of such a texel (the texel (x, y) covering [x, x + 1) x [y, y + 1), and the edge texels
  // reaching on past the edge, where samples are clamped onto them) has lo[i] <= dot(axis i, p) <=
  // hi[i] for the axes (1, 0), (0, 1), (1, 1) and (1, -1). anyOpaque is false for a clear texture.
  static constexpr float kAxisX[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  static constexpr float kAxisY[4] = {0.0f, 1.0f, 1.0f, -1.0f};
  float lo[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float hi[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  bool anyOpaque = false;
  static TiledImage From(const Image& image);
  size_t IndexOf(int x, int y) const { return (size_t(y >> 2) * size_t(tilesX) + size_t(x >> 2)) * 16 + size_t((y & 3) * 4 + (x & 3)); }
  Rgba8 At(int x, int y) const { return texels[IndexOf(x, y)]; }
};

// The decal texels under run texels first .. first + n - 1: texel k reads texture texel (fx0 + dfx k,
// fy0 + dfy k), truncated and clamped to the texture. out has room for max(n, 8) texels: a run shorter
// than eight may write eight.
void GatherDecalRunTiled(const TiledImage& texture, float fx0, float dfx, float fy0, float dfy, int first, int n,
                         Rgba8* out, VectorPath path = VectorPath::Best);

// The run texels first .. last (of 0 .. n - 1) whose samples (fx0 + dfx k, fy0 + dfy k) may land on a
// texel of texture that is not fully transparent; the others surely land on clear texels. False when
// none may. Coordinates that are not finite keep the whole run.
bool ClipToOpaque(const TiledImage& texture, float fx0, float dfx, float fy0, float dfy, int n, int* first, int* last);

// A run of a decal stamp: texels (x .. x + count - 1, y). Texel k of the clipped run it belongs to
// samples the decal at (fx0 + dfx k, fy0 + dfy k); the job starts at texel `first` of that run.
struct DecalJob {
  int x, y, count;
  float fx0, dfx, fy0, dfy;
  int first;
};

// GatherDecalRunTiled for jobs that lie side by side along one row, each starting where the one before
// ends: job j's texels go to out + (jobs[j].x - jobs[0].x). out has room for the jobs' texels and 8 more.
void GatherDecalJobsTiled(const TiledImage& texture, const DecalJob* jobs, int count, Rgba8* out,
                          VectorPath path = VectorPath::Best);

// Cuts each job (first 0 on entry) to the part ClipToOpaque keeps and drops the jobs it keeps none
// of, in order. Returns how many jobs are left.
int ClipJobsToOpaque(const TiledImage& texture, DecalJob* jobs, int count, VectorPath path = VectorPath::Best);

// The first and last texel of a run that a blend changed (first > last: none).
struct ChangedRange {
  int first = 1 << 30;
  int last = -1;
  void Add(int k) {
    first = std::min(first, k);
    last = std::max(last, k);
  }
  // Texels k + i for the set bits i of bits (8 at most).
  void AddBits(int k, unsigned bits) {
    if (!bits) return;
    Add(k + __builtin_ctz(bits));
    Add(k + 31 - __builtin_clz(bits));
  }
};

// Blends a decal into n texels of a row. decal[k] is the decal texel landing on px[k] (null: a plain
// box, as if every decal texel were opaque white); source[k] is restore's source texel there (read
// only by Restore). Alpha-blend paints by the tinted decal alpha, restore by the decal's own alpha
// (its shape), replace by the pressure alone. keep, when given, receives the n texels as they were
// (a preview's copy, taken on the way); range, when given, the first and last texel changed. Returns the number of texels changed; the result is the
// same texel for texel as BlendTexel applied one texel at a time.
template <PaintBlend kMode>
int BlendDecalRun(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p,
                  Rgba8* keep = nullptr, ChangedRange* range = nullptr, VectorPath path = VectorPath::Best);

// A decal box as the run test sees it: box coordinates l = M o + m0 of an object-space point o.
struct BoxRunTest {
  float m[9];       // M, column by column (as glm::mat3 stores it)
  float m0[3];
  float half[3];    // the box's half size on its axes
  float facing[3];  // runs whose normal n gives dot(n, facing) <= 0 face away
};

// Writes the indices (first .. last - 1 into map.spans()) of runs that face the box and whose two ends
// are not both beyond one face of it: the others cannot meet the box (a run is straight). Returns how
// many were written; out has room for last - first.
int RunsNearBox(const TexelMap::SpanColumns& runs, uint32_t first, uint32_t last, const BoxRunTest& box, uint32_t* out,
                VectorPath path = VectorPath::Best);

// A run of a decal stamp clipped to the box: texels k0 .. k1 of run `span` lie in it, and the first of
// them sits at box coordinates (lx, ly) with a step of (dlx, dly) per texel.
struct ClippedRun {
  uint32_t span;
  int k0, k1;
  float lx, ly, dlx, dly;
};

// The runs first .. last - 1 of map that meet the box (RunsNearBox's test), each clipped to it: both
// ends of a clipped run are checked exactly against the box. Writes them to out (room for last -
// first) in order and returns how many; near has room for last - first indices (scratch).
int ClipRunsToBox(const TexelMap& map, uint32_t first, uint32_t last, const BoxRunTest& box, uint32_t* near,
                  ClippedRun* out, VectorPath path = VectorPath::Best);

}  // namespace texelblend
}  // namespace eng
