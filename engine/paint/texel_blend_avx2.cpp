// The decal run kernels in AVX2: eight texels per step for the blend and the gather, eight runs per
// step for the box and opaque tests. Chosen at run time on CPUs that have it (texel_blend.cpp explains
// the split); each function is compiled for AVX2 alone, so the rest of the program runs anywhere.
#include "engine/paint/detail/texel_blend_kernels.h"

// Hot loops: let GCC unswitch and unroll them in optimised builds, as in brushes.cpp.
#if defined(__GNUC__) && !defined(__clang__) && defined(NDEBUG)
#pragma GCC optimize("O3")
#endif

#if defined(PAINT_HAS_AVX2)
#include <immintrin.h>

namespace eng {
namespace texelblend {
namespace avx2 {

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return has;
}

namespace {

// The AVX2 forms: the same lane arithmetic as the SSE2 path, eight texels at a time (unpack and pack
// work within each 128-bit half, so a half holds four texels just as an SSE2 register does).
struct Lanes8 {
  __m256i lo, hi;
};

PAINT_AVX2_INLINE Lanes8 Widen8(__m256i v) {
  const __m256i zero = _mm256_setzero_si256();
  return Lanes8{_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero)};
}
PAINT_AVX2_INLINE __m256i SpreadAlpha8(__m256i v) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}
PAINT_AVX2_INLINE __m256i Div255x8(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}
PAINT_AVX2_INLINE __m256i Lerp8(__m256i d, __m256i s, __m256i w) {
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
  const __m256i sum =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, inv), _mm256_mullo_epi16(s, w)), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(sum, 8);
}

// The per-run constants of the AVX2 decal blend. full: every texel whose decal alpha is 255 lands at
// full strength (pressure 256, all channel weights 1 and, for alpha-blend, an opaque tint), so such a
// texel simply becomes the paint colour.
struct DecalConsts8 {
  __m256i tint, pressure, rc, wc, white, alphaBytes, alphaLanes;
  bool full;
};

// Eight texels, or the lanes of valid only when the group is cut short.
PAINT_AVX2_INLINE __m256i Load8(const Rgba8* from, bool masked, __m256i valid) {
  return masked ? _mm256_maskload_epi32(reinterpret_cast<const int*>(from), valid)
                : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// The tinted decal texels of a group, widened to 16-bit lanes.
PAINT_AVX2_INLINE Lanes8 Tinted8(const Lanes8& raw, const DecalConsts8& c, const DecalRunParams& p) {
  if (p.whiteTint) return raw;
  const __m256i bias127 = _mm256_set1_epi16(127);
  return Lanes8{Div255x8(_mm256_add_epi16(_mm256_mullo_epi16(raw.lo, c.tint), bias127)),
                Div255x8(_mm256_add_epi16(_mm256_mullo_epi16(raw.hi, c.tint), bias127))};
}

// Restore's target for eight source texels: source x the surface colour.
PAINT_AVX2_INLINE Lanes8 RestoreTarget8(const Rgba8* source, bool masked, __m256i valid, const DecalConsts8& c) {
  const __m256i bias128 = _mm256_set1_epi16(128);
  const Lanes8 src = Widen8(Load8(source, masked, valid));
  return Lanes8{_mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(src.lo, c.rc), bias128), 8),
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(src.hi, c.rc), bias128), 8)};
}

// Blends one group of eight texels starting at px + k, given their values before the stamp and the
// decal texels landing on them. Lanes below `first` were blended by the group before (the last group
// of a run overlaps it so that it never reaches past the run): they are written again with the same
// value and not counted. With `masked`, only the lanes of valid exist; end is the run's end. Returns
// the texels changed, bit j for px + k + j (kept as a mask rather than a count and a range: a running
// min/max per group is a serial chain the blend would wait on).
template <PaintBlend kMode>
PAINT_AVX2_INLINE unsigned DecalGroup8(Rgba8* px, int k, int first, __m256i dstBytes, __m256i rawBytes,
                                       const Rgba8* source, bool masked, __m256i valid, int end, const DecalConsts8& c,
                                       const DecalRunParams& p) {
  if constexpr (kMode != PaintBlend::Replace) {
    // Eight fully transparent decal texels paint nothing (strength 0): the see-through parts of a
    // sticker cost almost nothing.
    if (_mm256_testz_si256(_mm256_and_si256(rawBytes, valid), c.alphaBytes)) return 0;
  }
  __m256i outBytes;
  // Every lane at full strength (alpha 255 where the mode paints by alpha): the texels become the
  // paint colour, whatever they were, with no blending to do. This is the inside of most stickers.
  const bool allFull =
      c.full && (kMode == PaintBlend::Replace ||
                 _mm256_testc_si256(_mm256_or_si256(rawBytes, _mm256_andnot_si256(valid, c.alphaBytes)), c.alphaBytes));
  if (allFull) {
    if constexpr (kMode == PaintBlend::Restore) {
      const Lanes8 s = RestoreTarget8(source + k, masked, valid, c);
      outBytes = _mm256_packus_epi16(s.lo, s.hi);
    } else if (p.whiteTint) {
      outBytes = rawBytes;  // alpha-blend's texels here are opaque already
    } else {
      const Lanes8 col = Tinted8(Widen8(rawBytes), c, p);
      outBytes = _mm256_packus_epi16(col.lo, col.hi);
    }
  } else {
    if constexpr (kMode == PaintBlend::AlphaBlend) {
      // A texel that is not opaque takes the float "over" path.
      if (!_mm256_testc_si256(_mm256_or_si256(dstBytes, _mm256_andnot_si256(valid, c.alphaBytes)), c.alphaBytes)) {
        alignas(32) Rgba8 raw[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(raw), rawBytes);
        unsigned bits = 0;
        for (int j = k + first; j < end; ++j)
          bits |= unsigned(DecalTexel<kMode>(px + j, raw[j - k], nullptr, p)) << (j - k);
        return bits;
      }
    }
    const Lanes8 d = Widen8(dstBytes), raw = Widen8(rawBytes);
    const Lanes8 col = Tinted8(raw, c, p);
    Lanes8 w;
    if constexpr (kMode == PaintBlend::Replace) {
      w = Lanes8{c.pressure, c.pressure};
    } else {
      const Lanes8& a = kMode == PaintBlend::AlphaBlend ? col : raw;
      w.lo = SpreadAlpha8(a.lo);
      w.hi = SpreadAlpha8(a.hi);
      w.lo = _mm256_add_epi16(w.lo, _mm256_srli_epi16(w.lo, 7));
      w.hi = _mm256_add_epi16(w.hi, _mm256_srli_epi16(w.hi, 7));
      if (p.pressure != 256) {  // below 256 the product stays within 16 bits
        w.lo = _mm256_srli_epi16(_mm256_mullo_epi16(w.lo, c.pressure), 8);
        w.hi = _mm256_srli_epi16(_mm256_mullo_epi16(w.hi, c.pressure), 8);
      }
    }
    Lanes8 s;
    if constexpr (kMode == PaintBlend::AlphaBlend) {
      // An opaque texel stays opaque: blending 255 toward 255 keeps it at 255.
      s = Lanes8{_mm256_or_si256(col.lo, c.alphaLanes), _mm256_or_si256(col.hi, c.alphaLanes)};
    } else if constexpr (kMode == PaintBlend::Restore) {
      s = RestoreTarget8(source + k, masked, valid, c);
    } else {
      s = col;
    }
    Lanes8 out{Lerp8(d.lo, s.lo, w.lo), Lerp8(d.hi, s.hi, w.hi)};
    if (!p.weights.unit) out = Lanes8{Lerp8(d.lo, out.lo, c.wc), Lerp8(d.hi, out.hi, c.wc)};
    outBytes = _mm256_packus_epi16(out.lo, out.hi);
  }
  if (masked) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(px + k), valid, outBytes);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + k), outBytes);
  }
  const unsigned same = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(outBytes, dstBytes))));
  const unsigned counted = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(valid))) & (0xFFu << first);
  return ~same & counted;
}

// The changed texels of a run as a bit mask over a window of 64 texels from base; moved on (and its
// bits added to the count and the range) when a group would reach past the window.
struct ChangedMask {
  uint64_t bits = 0;
  int base = 0;
  int count = 0;
  ChangedRange* range;
  PAINT_AVX2_INLINE void Add(int k, unsigned groupBits) {
    if (k - base + 8 > 64) {
      Flush();
      base = k;
    }
    bits |= uint64_t(groupBits) << (k - base);
  }
  PAINT_AVX2_INLINE void Flush() {
    if (!bits) return;
    count += __builtin_popcountll(bits);
    range->Add(base + __builtin_ctzll(bits));
    range->Add(base + 63 - __builtin_clzll(bits));
    bits = 0;
  }
};

}  // namespace

template <PaintBlend kMode>
PAINT_AVX2 int DecalRunAvx2(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p,
                            Rgba8* keep, ChangedRange* range) {
  if (n <= 0) return 0;
  const int* r = p.restoreColor;
  const ChannelWeights& cw = p.weights;
  const DecalConsts8 c{
      _mm256_set1_epi64x(
          int64_t(uint64_t(p.tint.r) | uint64_t(p.tint.g) << 16 | uint64_t(p.tint.b) << 32 | uint64_t(p.tint.a) << 48)),
      _mm256_set1_epi16(int16_t(p.pressure)),
      _mm256_set1_epi64x(int64_t(uint64_t(uint16_t(r[0])) | uint64_t(uint16_t(r[1])) << 16 |
                                 uint64_t(uint16_t(r[2])) << 32 | uint64_t(uint16_t(r[3])) << 48)),
      _mm256_set1_epi64x(int64_t(uint64_t(uint16_t(cw.w[0])) | uint64_t(uint16_t(cw.w[1])) << 16 |
                                 uint64_t(uint16_t(cw.w[2])) << 32 | uint64_t(uint16_t(cw.w[3])) << 48)),
      _mm256_set1_epi32(-1),
      _mm256_set1_epi32(int32_t(0xFF000000u)),
      _mm256_set1_epi64x(int64_t(0x00FF000000000000ull)),
      p.pressure == 256 && cw.unit && (kMode != PaintBlend::AlphaBlend || p.tint.a == 255),
  };
  if (n < 8) {
    // A short run: one group cut to it by a lane mask (texels past it are neither read nor written).
    const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i before = Load8(px, true, valid);
    if (keep) _mm256_maskstore_epi32(reinterpret_cast<int*>(keep), valid, before);
    ChangedMask mask{.range = range};
    mask.Add(0, DecalGroup8<kMode>(px, 0, 0, before, decal ? Load8(decal, true, valid) : c.white, source, true, valid,
                                   n, c, p));
    mask.Flush();
    return mask.count;
  }
  // The last group ends at the run's end, overlapping the one before when n is not a multiple of 8:
  // its texels as they were before the stamp are read first.
  const int fullEnd = n & ~7;
  const __m256i lastBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + n - 8));
  if (keep) _mm256_storeu_si256(reinterpret_cast<__m256i*>(keep + n - 8), lastBefore);
  ChangedMask mask{.range = range};
  for (int k = 0; k < fullEnd; k += 8) {
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + k));
    if (keep) _mm256_storeu_si256(reinterpret_cast<__m256i*>(keep + k), before);
    mask.Add(k, DecalGroup8<kMode>(px, k, 0, before, decal ? Load8(decal + k, false, c.white) : c.white, source, false,
                                   c.white, k + 8, c, p));
  }
  if (fullEnd != n) {
    mask.Add(n - 8, DecalGroup8<kMode>(px, n - 8, 8 - (n - fullEnd), lastBefore,
                                       decal ? Load8(decal + n - 8, false, c.white) : c.white, source, false, c.white,
                                       n, c, p));
  }
  mask.Flush();
  return mask.count;
}

namespace {

// What the tiled gather needs besides a run's own coordinates.
struct TiledGather8 {
  __m256i zero, maxX, maxY, tilesX, three;
  const uint32_t* texels;
};

PAINT_AVX2_INLINE TiledGather8 MakeTiledGather8(const TiledImage& texture) {
  return TiledGather8{_mm256_setzero_si256(),
                      _mm256_set1_epi32(texture.width - 1),
                      _mm256_set1_epi32(texture.height - 1),
                      _mm256_set1_epi32(texture.tilesX),
                      _mm256_set1_epi32(3),
                      reinterpret_cast<const uint32_t*>(texture.texels.data())};
}

// Texels moved as whole 32-bit words (an alias-safe word type: they are Rgba8 in memory).
typedef uint32_t __attribute__((may_alias)) TexelWord;

// One run's texels first .. first + n - 1 (n >= 1) into out.
PAINT_AVX2_INLINE void GatherTiledRun8(const TiledGather8& g, float fx0, float dfx, float fy0, float dfy, int first,
                                       int n, Rgba8* out) {
  const __m256 x0 = _mm256_set1_ps(fx0), y0 = _mm256_set1_ps(fy0), sx = _mm256_set1_ps(dfx), sy = _mm256_set1_ps(dfy);
  const __m256 lanes = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  const TexelWord* texels = reinterpret_cast<const TexelWord*>(g.texels);
  auto group = [&](__m256 kf, TexelWord* to) PAINT_AVX2_LAMBDA {
    const __m256i tx = _mm256_min_epi32(
        g.maxX, _mm256_max_epi32(g.zero, _mm256_cvttps_epi32(_mm256_add_ps(x0, _mm256_mul_ps(sx, kf)))));
    const __m256i ty = _mm256_min_epi32(
        g.maxY, _mm256_max_epi32(g.zero, _mm256_cvttps_epi32(_mm256_add_ps(y0, _mm256_mul_ps(sy, kf)))));
    const __m256i tile =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(ty, 2), g.tilesX), _mm256_srli_epi32(tx, 2));
    const __m256i within =
        _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(ty, g.three), 2), _mm256_and_si256(tx, g.three));
    const __m256i index = _mm256_add_epi32(_mm256_slli_epi32(tile, 4), within);
    const __m128i lo = _mm256_castsi256_si128(index), hi = _mm256_extracti128_si256(index, 1);
    const uint64_t i01 = uint64_t(_mm_cvtsi128_si64(lo)), i23 = uint64_t(_mm_extract_epi64(lo, 1));
    const uint64_t i45 = uint64_t(_mm_cvtsi128_si64(hi)), i67 = uint64_t(_mm_extract_epi64(hi, 1));
    to[0] = texels[uint32_t(i01)];
    to[1] = texels[i01 >> 32];
    to[2] = texels[uint32_t(i23)];
    to[3] = texels[i23 >> 32];
    to[4] = texels[uint32_t(i45)];
    to[5] = texels[i45 >> 32];
    to[6] = texels[uint32_t(i67)];
    to[7] = texels[i67 >> 32];
  };
  TexelWord* to = reinterpret_cast<TexelWord*>(out);
  // float(first + k) exactly: run indices stay far below 2^24.
  __m256 kf = _mm256_add_ps(lanes, _mm256_set1_ps(float(first)));
  if (n <= 8) {
    group(kf, to);
    return;
  }
  int k = 0;
  for (; k + 8 <= n; k += 8, kf = _mm256_add_ps(kf, _mm256_set1_ps(8.0f))) group(kf, to + k);
  if (k != n) group(_mm256_add_ps(lanes, _mm256_set1_ps(float(first + n - 8))), to + n - 8);
}

}  // namespace

// Eight texels per step: coordinates in float as the plain loop computes them, truncated and clamped,
// then the tile and the place in it; eight plain loads (on the CPUs measured they beat the gather
// instruction by about two to one) stored straight to out. A run shorter than eight is one step that
// writes eight texels (the ones past the run are samples of its continuation, clamped, so always
// readable).
PAINT_AVX2 void GatherTiledAvx2(const TiledImage& texture, float fx0, float dfx, float fy0, float dfy, int first, int n,
                                Rgba8* out) {
  GatherTiledRun8(MakeTiledGather8(texture), fx0, dfx, fy0, dfy, first, n, out);
}

PAINT_AVX2 void GatherJobsTiledAvx2(const TiledImage& texture, const DecalJob* jobs, int count, Rgba8* out) {
  const TiledGather8 g = MakeTiledGather8(texture);
  const int x0 = jobs[0].x;
  for (int j = 0; j < count; ++j) {
    const DecalJob& job = jobs[j];
    GatherTiledRun8(g, job.fx0, job.dfx, job.fy0, job.dfy, job.first, job.count, out + (job.x - x0));
  }
}

namespace {

// a x + b y + c z, added left to right as glm's matrix product does.
PAINT_AVX2_INLINE __m256 Row(__m256 a, __m256 b, __m256 c, __m256 x, __m256 y, __m256 z) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, x), _mm256_mul_ps(b, y)), _mm256_mul_ps(c, z));
}

// Lanes where both ends lie beyond the face at h or at nh = -h.
PAINT_AVX2_INLINE __m256 Beyond(__m256 a, __m256 e, __m256 h, __m256 nh) {
  return _mm256_or_ps(_mm256_and_ps(_mm256_cmp_ps(a, h, _CMP_GT_OQ), _mm256_cmp_ps(e, h, _CMP_GT_OQ)),
                      _mm256_and_ps(_mm256_cmp_ps(a, nh, _CMP_LT_OQ), _mm256_cmp_ps(e, nh, _CMP_LT_OQ)));
}

}  // namespace

// Eight runs per step; the arithmetic is the plain test's, operation for operation.
PAINT_AVX2 uint32_t RunsNearBoxAvx2(const TexelMap::SpanColumns& c, uint32_t first, uint32_t last, const BoxRunTest& b,
                                    uint32_t* out, int* written) {
#define bc _mm256_set1_ps
  const __m256 m00 = bc(b.m[0]), m01 = bc(b.m[1]), m02 = bc(b.m[2]), m10 = bc(b.m[3]), m11 = bc(b.m[4]),
               m12 = bc(b.m[5]);
  const __m256 m20 = bc(b.m[6]), m21 = bc(b.m[7]), m22 = bc(b.m[8]);
  const __m256 t0 = bc(b.m0[0]), t1 = bc(b.m0[1]), t2 = bc(b.m0[2]);
  const __m256 hx = bc(b.half[0]), hy = bc(b.half[1]), hz = bc(b.half[2]);
  const __m256 nhx = bc(-b.half[0]), nhy = bc(-b.half[1]), nhz = bc(-b.half[2]);
  const __m256 fx = bc(b.facing[0]), fy = bc(b.facing[1]), fz = bc(b.facing[2]);
  const __m256 zero = _mm256_setzero_ps();
  int n = *written;
  uint32_t i = first;
  for (; i + 8 <= last; i += 8) {
#define ld(v) _mm256_loadu_ps((v).data() + i)
    const __m256 face = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ld(c.nx), fx), _mm256_mul_ps(ld(c.ny), fy)),
                                      _mm256_mul_ps(ld(c.nz), fz));
    __m256 keep = _mm256_cmp_ps(face, zero, _CMP_NLE_UQ);  // not facing away (a NaN stays, as in the plain test)
    if (_mm256_testz_ps(keep, keep)) continue;
    const __m256 px = ld(c.p0x), py = ld(c.p0y), pz = ld(c.p0z), dx = ld(c.dpx), dy = ld(c.dpy), dz = ld(c.dpz);
    const __m256 lx = _mm256_add_ps(Row(m00, m10, m20, px, py, pz), t0);
    const __m256 ly = _mm256_add_ps(Row(m01, m11, m21, px, py, pz), t1);
    const __m256 lz = _mm256_add_ps(Row(m02, m12, m22, px, py, pz), t2);
    const __m256 lastK = ld(c.last);
    const __m256 multi = _mm256_cmp_ps(lastK, zero, _CMP_GT_OQ);  // dl is zero for a run of one
    const __m256 ex = _mm256_add_ps(lx, _mm256_mul_ps(_mm256_and_ps(Row(m00, m10, m20, dx, dy, dz), multi), lastK));
    const __m256 ey = _mm256_add_ps(ly, _mm256_mul_ps(_mm256_and_ps(Row(m01, m11, m21, dx, dy, dz), multi), lastK));
    const __m256 ez = _mm256_add_ps(lz, _mm256_mul_ps(_mm256_and_ps(Row(m02, m12, m22, dx, dy, dz), multi), lastK));
    const __m256 out6 =
        _mm256_or_ps(_mm256_or_ps(Beyond(lx, ex, hx, nhx), Beyond(ly, ey, hy, nhy)), Beyond(lz, ez, hz, nhz));
    keep = _mm256_andnot_ps(out6, keep);
    for (unsigned bits = unsigned(_mm256_movemask_ps(keep)); bits; bits &= bits - 1) {
      out[n++] = i + uint32_t(__builtin_ctz(bits));
    }
  }
  *written = n;
  return i;
#undef bc
#undef ld
}

namespace {

// Lanes whose texel k lies in the box, from box coordinates l + dl k.
PAINT_AVX2_INLINE __m256i InBox8(const __m256 l[3], const __m256 dl[3], __m256i k, const __m256 h[3], __m256 absMask) {
  const __m256 kf = _mm256_cvtepi32_ps(k);
  __m256 ok = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  for (int a = 0; a < 3; ++a) {
    const __m256 v = _mm256_and_ps(_mm256_add_ps(l[a], _mm256_mul_ps(dl[a], kf)), absMask);
    ok = _mm256_and_ps(ok, _mm256_cmp_ps(v, h[a], _CMP_LE_OQ));
  }
  return _mm256_castps_si256(ok);
}

}  // namespace

// Clips eight runs at once: RunsNearBoxAvx2's test, then the three slab intervals and both ends'
// exact checks, operation for operation as ClipOne does. Lanes whose ends need more than a few steps
// are left to ClipOne. Returns the first run not handled.
PAINT_AVX2 uint32_t ClipRunsAvx2(const TexelMap& map, uint32_t first, uint32_t last, const BoxRunTest& b,
                                 ClippedRun* out, int* written,
                                 bool (*clipOne)(const TexelMap&, uint32_t, const BoxRunTest&, ClippedRun*)) {
  const TexelMap::SpanColumns& c = map.spanColumns();
#define bc _mm256_set1_ps
  const __m256 m00 = bc(b.m[0]), m01 = bc(b.m[1]), m02 = bc(b.m[2]), m10 = bc(b.m[3]), m11 = bc(b.m[4]),
               m12 = bc(b.m[5]);
  const __m256 m20 = bc(b.m[6]), m21 = bc(b.m[7]), m22 = bc(b.m[8]);
  const __m256 t0 = bc(b.m0[0]), t1 = bc(b.m0[1]), t2 = bc(b.m0[2]);
  const __m256 h[3] = {bc(b.half[0]), bc(b.half[1]), bc(b.half[2])};
  const __m256 nh[3] = {bc(-b.half[0]), bc(-b.half[1]), bc(-b.half[2])};
  const __m256 fx = bc(b.facing[0]), fy = bc(b.facing[1]), fz = bc(b.facing[2]);
  const __m256 zero = _mm256_setzero_ps(), one = bc(1.0f), tiny = bc(1e-12f), minusOne = bc(-1.0f);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256i izero = _mm256_setzero_si256(), ione = _mm256_set1_epi32(1);
  int n = *written;
  uint32_t i = first;
  for (; i + 8 <= last; i += 8) {
#define ld(v) _mm256_loadu_ps((v).data() + i)
    const __m256 face = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ld(c.nx), fx), _mm256_mul_ps(ld(c.ny), fy)),
                                      _mm256_mul_ps(ld(c.nz), fz));
    __m256 keep = _mm256_cmp_ps(face, zero, _CMP_NLE_UQ);
    if (_mm256_testz_ps(keep, keep)) continue;
    const __m256 px = ld(c.p0x), py = ld(c.p0y), pz = ld(c.p0z), dx = ld(c.dpx), dy = ld(c.dpy), dz = ld(c.dpz);
    const __m256 l[3] = {_mm256_add_ps(Row(m00, m10, m20, px, py, pz), t0),
                         _mm256_add_ps(Row(m01, m11, m21, px, py, pz), t1),
                         _mm256_add_ps(Row(m02, m12, m22, px, py, pz), t2)};
    const __m256 lastK = ld(c.last);
    const __m256 multi = _mm256_cmp_ps(lastK, zero, _CMP_GT_OQ);
    const __m256 dl[3] = {_mm256_and_ps(Row(m00, m10, m20, dx, dy, dz), multi),
                          _mm256_and_ps(Row(m01, m11, m21, dx, dy, dz), multi),
                          _mm256_and_ps(Row(m02, m12, m22, dx, dy, dz), multi)};
    __m256 beyond = zero;
    for (int a = 0; a < 3; ++a)
      beyond = _mm256_or_ps(beyond, Beyond(l[a], _mm256_add_ps(l[a], _mm256_mul_ps(dl[a], lastK)), h[a], nh[a]));
    keep = _mm256_andnot_ps(beyond, keep);
    if (_mm256_testz_ps(keep, keep)) continue;
    // The slabs: kLo = max(kLo, min(t1, t2)), kHi = min(kHi, max(t1, t2)) in std::min/std::max's
    // argument order; an axis the run does not move along keeps it or drops it whole.
    __m256 kLo = zero, kHi = lastK;
    for (int a = 0; a < 3; ++a) {
      const __m256 flat = _mm256_cmp_ps(_mm256_and_ps(dl[a], absMask), tiny, _CMP_LT_OQ);
      const __m256 outside = _mm256_cmp_ps(_mm256_and_ps(l[a], absMask), h[a], _CMP_GT_OQ);
      const __m256 inv = _mm256_div_ps(one, dl[a]);
      const __m256 ta = _mm256_mul_ps(_mm256_sub_ps(nh[a], l[a]), inv),
                   tb = _mm256_mul_ps(_mm256_sub_ps(h[a], l[a]), inv);
      const __m256 lo = _mm256_max_ps(_mm256_min_ps(tb, ta), kLo), hi = _mm256_min_ps(_mm256_max_ps(tb, ta), kHi);
      kLo = _mm256_blendv_ps(lo, kLo, flat);
      kHi = _mm256_blendv_ps(hi, _mm256_blendv_ps(kHi, minusOne, outside), flat);
    }
    keep = _mm256_and_ps(keep, _mm256_cmp_ps(kLo, kHi, _CMP_LE_OQ));
    unsigned lanes = unsigned(_mm256_movemask_ps(keep));
    if (!lanes) continue;
    // Within 0 .. count - 1 in the kept lanes; the others are masked off before conversion matters.
    const __m256i lastI = _mm256_cvttps_epi32(lastK);
    __m256i k0 = _mm256_max_epi32(izero, _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_and_ps(kLo, keep)), ione));
    __m256i k1 = _mm256_min_epi32(lastI, _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_and_ps(kHi, keep)), ione));
    // Both ends stepped inwards until they lie in the box, a few steps at most here.
    unsigned unsettled = lanes;
    for (int step = 0; step < 4 && unsettled; ++step) {
      const __m256i open = _mm256_cmpgt_epi32(_mm256_add_epi32(k1, ione), k0);  // k0 <= k1
      const __m256i move0 = _mm256_andnot_si256(InBox8(l, dl, k0, h, absMask), open);
      k0 = _mm256_sub_epi32(k0, move0);  // the mask is -1: subtracting it steps by one
      const __m256i open1 = _mm256_cmpgt_epi32(_mm256_add_epi32(k1, ione), k0);
      const __m256i move1 = _mm256_andnot_si256(InBox8(l, dl, k1, h, absMask), open1);
      k1 = _mm256_add_epi32(k1, move1);
      unsettled = lanes & unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(move0, move1))));
    }
    alignas(32) int k0s[8], k1s[8];
    alignas(32) float lx[8], ly[8], dlx[8], dly[8];
    const __m256 k0f = _mm256_cvtepi32_ps(k0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(k0s), k0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(k1s), k1);
    _mm256_store_ps(lx, _mm256_add_ps(l[0], _mm256_mul_ps(dl[0], k0f)));
    _mm256_store_ps(ly, _mm256_add_ps(l[1], _mm256_mul_ps(dl[1], k0f)));
    _mm256_store_ps(dlx, dl[0]);
    _mm256_store_ps(dly, dl[1]);
    for (unsigned bits = lanes; bits; bits &= bits - 1) {
      const int j = __builtin_ctz(bits);
      if (unsettled & (1u << j)) {
        if (clipOne(map, i + uint32_t(j), b, out + n)) ++n;
        continue;
      }
      if (k0s[j] > k1s[j]) continue;
      out[n++] = ClippedRun{i + uint32_t(j), k0s[j], k1s[j], lx[j], ly[j], dlx[j], dly[j]};
    }
#undef ld
  }
  *written = n;
  return i;
#undef bc
}

// ClipToOpaque for eight jobs at a time, operation for operation, with no branches per job. Returns
// the first job not handled.
PAINT_AVX2 int ClipJobsToOpaqueAvx2(const TiledImage& t, DecalJob* jobs, int count, int* kept) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), minusOne = _mm256_set1_ps(-1.0f);
  const __m256 tiny = _mm256_set1_ps(1e-12f), absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  int n = *kept;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    alignas(32) float fx0[8], dfx[8], fy0[8], dfy[8], last[8];
    for (int j = 0; j < 8; ++j) {
      const DecalJob& job = jobs[i + j];
      fx0[j] = job.fx0;
      dfx[j] = job.dfx;
      fy0[j] = job.fy0;
      dfy[j] = job.dfy;
      last[j] = float(job.count - 1);
    }
    const __m256 x0 = _mm256_load_ps(fx0), dx = _mm256_load_ps(dfx), y0 = _mm256_load_ps(fy0), dy = _mm256_load_ps(dfy);
    // x - x is 0 only for a finite x: lanes with anything else keep their whole run.
    const __m256 finite = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(x0, x0), zero, _CMP_EQ_OQ),
                                                      _mm256_cmp_ps(_mm256_sub_ps(y0, y0), zero, _CMP_EQ_OQ)),
                                        _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(dx, dx), zero, _CMP_EQ_OQ),
                                                      _mm256_cmp_ps(_mm256_sub_ps(dy, dy), zero, _CMP_EQ_OQ)));
    __m256 kLo = zero, kHi = _mm256_load_ps(last);
    for (int a = 0; a < 4; ++a) {
      const __m256 ax = _mm256_set1_ps(TiledImage::kAxisX[a]), ay = _mm256_set1_ps(TiledImage::kAxisY[a]);
      const __m256 u0 = _mm256_add_ps(_mm256_mul_ps(ax, x0), _mm256_mul_ps(ay, y0));
      const __m256 du = _mm256_add_ps(_mm256_mul_ps(ax, dx), _mm256_mul_ps(ay, dy));
      const __m256 lo = _mm256_set1_ps(t.lo[a] - kOpaqueSlack), hi = _mm256_set1_ps(t.hi[a] + kOpaqueSlack);
      const __m256 flat = _mm256_cmp_ps(_mm256_and_ps(du, absMask), tiny, _CMP_LT_OQ);
      const __m256 outside = _mm256_or_ps(_mm256_cmp_ps(u0, lo, _CMP_LT_OQ), _mm256_cmp_ps(u0, hi, _CMP_GT_OQ));
      const __m256 inv = _mm256_div_ps(one, du);
      const __m256 t1 = _mm256_mul_ps(_mm256_sub_ps(lo, u0), inv), t2 = _mm256_mul_ps(_mm256_sub_ps(hi, u0), inv);
      const __m256 nextLo = _mm256_max_ps(_mm256_min_ps(t2, t1), kLo),
                   nextHi = _mm256_min_ps(_mm256_max_ps(t2, t1), kHi);
      kLo = _mm256_blendv_ps(nextLo, kLo, flat);
      kHi = _mm256_blendv_ps(nextHi, _mm256_blendv_ps(kHi, minusOne, outside), flat);
    }
    kLo = _mm256_blendv_ps(zero, kLo, finite);
    kHi = _mm256_blendv_ps(_mm256_load_ps(last), kHi, finite);
    // kLo <= kHi also fails for not-a-number; both lie within 0 .. count - 1 where it holds.
    const __m256 some = _mm256_cmp_ps(kLo, kHi, _CMP_LE_OQ);
    alignas(32) int first[8], lastKept[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(first),
                       _mm256_cvttps_epi32(_mm256_and_ps(_mm256_ceil_ps(kLo), some)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(lastKept),
                       _mm256_cvttps_epi32(_mm256_blendv_ps(minusOne, _mm256_floor_ps(kHi), some)));
    for (int j = 0; j < 8; ++j) {
      if (first[j] > lastKept[j]) continue;
      DecalJob job = jobs[i + j];
      job.x += first[j];
      job.count = lastKept[j] - first[j] + 1;
      job.first = first[j];
      jobs[n++] = job;
    }
  }
  *kept = n;
  return i;
}

template int DecalRunAvx2<PaintBlend::AlphaBlend>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&,
                                                  Rgba8*, ChangedRange*);
template int DecalRunAvx2<PaintBlend::Restore>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&, Rgba8*,
                                               ChangedRange*);
template int DecalRunAvx2<PaintBlend::Replace>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&, Rgba8*,
                                               ChangedRange*);

}  // namespace avx2
}  // namespace texelblend
}  // namespace eng
#endif
