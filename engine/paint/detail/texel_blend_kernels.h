#pragma once
// What the three forms of the decal run kernels share (texel_blend.cpp explains the split): the plain
// per-texel blend that every vector form matches texel for texel and falls back to, and the entry
// points of the SSE2 and AVX2 forms. Internal to the painting kit: include only from texel_blend*.cpp.
#include "engine/paint/texel_blend.h"

namespace eng {
namespace texelblend {

// The octagon around a decal's paint is widened by half a texel on every side when runs are cut to
// it: far more than the rounding of the samples, so a texel left out is clear for certain.
constexpr float kOpaqueSlack = 0.5f;

// One decal texel, the plain way: the reference the vector path matches, and its fallback for the
// tail of a run and for texels that are not opaque under alpha-blend.
template <PaintBlend kMode>
PAINT_INLINE int DecalTexel(Rgba8* px, Rgba8 raw, const Rgba8* source, const DecalRunParams& p) {
  Rgba8 c = raw;
  const int shape = raw.a;  // the decal's own alpha
  if (!p.whiteTint) {
    c = Rgba8{uint8_t((c.r * p.tint.r + 127) / 255), uint8_t((c.g * p.tint.g + 127) / 255),
              uint8_t((c.b * p.tint.b + 127) / 255), uint8_t((c.a * p.tint.a + 127) / 255)};
  }
  int w = p.pressure;
  if constexpr (kMode == PaintBlend::AlphaBlend) {
    w = (int(c.a) + (c.a >> 7)) * p.pressure >> 8;
  } else if constexpr (kMode == PaintBlend::Restore) {
    w = (shape + (shape >> 7)) * p.pressure >> 8;
  }
  if (w <= 0) return 0;
  if constexpr (kMode == PaintBlend::Restore) c = RestoreTarget(*source, p.restoreColor);
  return BlendTexel<kMode>(px, c, w, p.weights);
}

#if defined(__SSE2__)
namespace sse2 {

// BlendDecalRun four texels at a time; keep is the caller's (it copies the run first).
template <PaintBlend kMode>
int DecalRunSse2(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p,
                 ChangedRange* range);

}  // namespace sse2
#endif

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define PAINT_HAS_AVX2 1
#define PAINT_AVX2 __attribute__((target("avx2,popcnt")))
// Small AVX2 helpers and the per-group blend: always inlined into their AVX2 callers, so a run's hot
// loop is one function with no calls and no 256-bit values passed through memory.
#define PAINT_AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline
#define PAINT_AVX2_LAMBDA __attribute__((target("avx2,popcnt"), always_inline))

namespace avx2 {

// Whether this CPU runs AVX2; checked once. The functions below may be called only when it does.
bool HasAvx2();

// BlendDecalRun eight texels at a time, keeping the run's texels in keep (when given) on the way.
template <PaintBlend kMode>
PAINT_AVX2 int DecalRunAvx2(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p,
                            Rgba8* keep, ChangedRange* range);
// GatherDecalRunTiled and GatherDecalJobsTiled eight texels at a time.
PAINT_AVX2 void GatherTiledAvx2(const TiledImage& texture, float fx0, float dfx, float fy0, float dfy, int first, int n,
                                Rgba8* out);
PAINT_AVX2 void GatherJobsTiledAvx2(const TiledImage& texture, const DecalJob* jobs, int count, Rgba8* out);
// RunsNearBox eight runs at a time from `first`; adds to *written and returns the first run not handled.
PAINT_AVX2 uint32_t RunsNearBoxAvx2(const TexelMap::SpanColumns& c, uint32_t first, uint32_t last, const BoxRunTest& b,
                                    uint32_t* out, int* written);
// ClipRunsToBox eight runs at a time, leaving lanes it cannot settle to clipOne; returns the first run
// not handled.
PAINT_AVX2 uint32_t ClipRunsAvx2(const TexelMap& map, uint32_t first, uint32_t last, const BoxRunTest& b,
                                 ClippedRun* out, int* written,
                                 bool (*clipOne)(const TexelMap&, uint32_t, const BoxRunTest&, ClippedRun*));
// ClipJobsToOpaque eight jobs at a time; adds the jobs kept to *kept and returns the first job not handled.
PAINT_AVX2 int ClipJobsToOpaqueAvx2(const TiledImage& t, DecalJob* jobs, int count, int* kept);

}  // namespace avx2
#endif

}  // namespace texelblend
}  // namespace eng
