// The decal run kernel in SSE2, the x86-64 baseline: four texels per step in 16-bit lanes
// (texel_blend.cpp explains the split).
#include "engine/paint/detail/texel_blend_kernels.h"

// Hot loops: let GCC unswitch and unroll them in optimised builds, as in brushes.cpp.
#if defined(__GNUC__) && !defined(__clang__) && defined(NDEBUG)
#pragma GCC optimize("O3")
#endif

#if defined(__SSE2__)
#include <immintrin.h>

namespace eng {
namespace texelblend {
namespace sse2 {
namespace {

// Four texels at a time in 16-bit lanes: two vectors of two texels (r, g, b, a, r, g, b, a) each.
struct Lanes {
  __m128i lo, hi;
};

PAINT_INLINE Lanes Widen(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  return Lanes{_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}

// Every lane of a texel takes that texel's alpha.
PAINT_INLINE __m128i SpreadAlpha(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

// x / 255 rounded down, exact for x <= 65152 (a byte product plus 127).
PAINT_INLINE __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7);
}

// (d (256 - w) + s w + 128) >> 8 per lane: Lerp256 without leaving 16 bits.
PAINT_INLINE __m128i Lerp(__m128i d, __m128i s, __m128i w) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), w);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_mullo_epi16(s, w)), _mm_set1_epi16(128));
  return _mm_srli_epi16(sum, 8);
}

}  // namespace

template <PaintBlend kMode>
int DecalRunSse2(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p,
                 ChangedRange* range) {
  const __m128i tint = _mm_set_epi16(p.tint.a, p.tint.b, p.tint.g, p.tint.r, p.tint.a, p.tint.b, p.tint.g, p.tint.r);
  const __m128i bias127 = _mm_set1_epi16(127), bias128 = _mm_set1_epi16(128);
  const __m128i pressure = _mm_set1_epi16(int16_t(p.pressure));
  const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i alphaBytes = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i white = _mm_set1_epi32(-1);
  const __m128i rc = _mm_set_epi16(int16_t(p.restoreColor[3]), int16_t(p.restoreColor[2]), int16_t(p.restoreColor[1]),
                                   int16_t(p.restoreColor[0]), int16_t(p.restoreColor[3]), int16_t(p.restoreColor[2]),
                                   int16_t(p.restoreColor[1]), int16_t(p.restoreColor[0]));
  const ChannelWeights& cw = p.weights;
  const __m128i wc = _mm_set_epi16(int16_t(cw.w[3]), int16_t(cw.w[2]), int16_t(cw.w[1]), int16_t(cw.w[0]),
                                   int16_t(cw.w[3]), int16_t(cw.w[2]), int16_t(cw.w[1]), int16_t(cw.w[0]));
  int changed = 0;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128i rawBytes = decal ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(decal + k)) : white;
    if constexpr (kMode != PaintBlend::Replace) {
      // Four fully transparent decal texels paint nothing (strength 0): the see-through parts of a
      // sticker cost almost nothing.
      if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(rawBytes, alphaBytes), _mm_setzero_si128())) & 0x8888) ==
          0x8888) {
        continue;
      }
    }
    const __m128i dstBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
    if constexpr (kMode == PaintBlend::AlphaBlend) {
      // A texel that is not opaque takes the float "over" path.
      if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(dstBytes, alphaBytes), alphaBytes)) & 0x8888) != 0x8888) {
        for (int j = k; j < k + 4; ++j) {
          const int one = DecalTexel<kMode>(px + j, decal ? decal[j] : Rgba8{255, 255, 255, 255}, nullptr, p);
          if (one) range->Add(j);
          changed += one;
        }
        continue;
      }
    }
    const Lanes d = Widen(dstBytes), raw = Widen(rawBytes);
    Lanes c = raw;
    if (!p.whiteTint) {
      c.lo = Div255(_mm_add_epi16(_mm_mullo_epi16(raw.lo, tint), bias127));
      c.hi = Div255(_mm_add_epi16(_mm_mullo_epi16(raw.hi, tint), bias127));
    }
    // Strength per texel, spread over its four lanes.
    Lanes w;
    if constexpr (kMode == PaintBlend::Replace) {
      w = Lanes{pressure, pressure};
    } else {
      const Lanes& a = kMode == PaintBlend::AlphaBlend ? c : raw;
      w.lo = SpreadAlpha(a.lo);
      w.hi = SpreadAlpha(a.hi);
      w.lo = _mm_add_epi16(w.lo, _mm_srli_epi16(w.lo, 7));
      w.hi = _mm_add_epi16(w.hi, _mm_srli_epi16(w.hi, 7));
      if (p.pressure != 256) {  // below 256 the product stays within 16 bits
        w.lo = _mm_srli_epi16(_mm_mullo_epi16(w.lo, pressure), 8);
        w.hi = _mm_srli_epi16(_mm_mullo_epi16(w.hi, pressure), 8);
      }
    }
    Lanes s;
    if constexpr (kMode == PaintBlend::AlphaBlend) {
      // An opaque texel stays opaque: blending 255 toward 255 keeps it at 255.
      s = Lanes{_mm_or_si128(c.lo, alphaLanes), _mm_or_si128(c.hi, alphaLanes)};
    } else if constexpr (kMode == PaintBlend::Restore) {
      const Lanes src = Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k)));
      s.lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(src.lo, rc), bias128), 8);
      s.hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(src.hi, rc), bias128), 8);
    } else {
      s = c;
    }
    Lanes out{Lerp(d.lo, s.lo, w.lo), Lerp(d.hi, s.hi, w.hi)};
    if (!cw.unit) out = Lanes{Lerp(d.lo, out.lo, wc), Lerp(d.hi, out.hi, wc)};
    const __m128i outBytes = _mm_packus_epi16(out.lo, out.hi);
    // Texels left as they were, one bit each; their count comes from a table (no popcount instruction
    // in the baseline instruction set).
    static constexpr int8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(outBytes, dstBytes)));
    changed += 4 - kBits[same];
    range->AddBits(k, ~unsigned(same) & 15u);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), outBytes);
  }
  for (; k < n; ++k) {
    const int one =
        DecalTexel<kMode>(px + k, decal ? decal[k] : Rgba8{255, 255, 255, 255}, source ? source + k : nullptr, p);
    if (one) range->Add(k);
    changed += one;
  }
  return changed;
}

template int DecalRunSse2<PaintBlend::AlphaBlend>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&,
                                                  ChangedRange*);
template int DecalRunSse2<PaintBlend::Restore>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&,
                                               ChangedRange*);
template int DecalRunSse2<PaintBlend::Replace>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&,
                                               ChangedRange*);

}  // namespace sse2
}  // namespace texelblend
}  // namespace eng
#endif
