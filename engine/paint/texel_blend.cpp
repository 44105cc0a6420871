#include "engine/paint/texel_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {
namespace texelblend {
namespace {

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
PAINT_INLINE __m128i Div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7); }

// (d (256 - w) + s w + 128) >> 8 per lane: Lerp256 without leaving 16 bits.
PAINT_INLINE __m128i Lerp(__m128i d, __m128i s, __m128i w) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), w);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_mullo_epi16(s, w)), _mm_set1_epi16(128));
  return _mm_srli_epi16(sum, 8);
}

template <PaintBlend kMode>
int DecalRunSse2(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p) {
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
    const __m128i dstBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
    if constexpr (kMode == PaintBlend::AlphaBlend) {
      // A texel that is not opaque takes the float "over" path.
      if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(dstBytes, alphaBytes), alphaBytes)) & 0x8888) != 0x8888) {
        for (int j = k; j < k + 4; ++j) {
          changed += DecalTexel<kMode>(px + j, decal ? decal[j] : Rgba8{255, 255, 255, 255}, nullptr, p);
        }
        continue;
      }
    }
    const __m128i rawBytes = decal ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(decal + k)) : white;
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
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(outBytes, dstBytes)));
    changed += 4 - __builtin_popcount(unsigned(same));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), outBytes);
  }
  for (; k < n; ++k) {
    changed += DecalTexel<kMode>(px + k, decal ? decal[k] : Rgba8{255, 255, 255, 255}, source ? source + k : nullptr, p);
  }
  return changed;
}

#endif

}  // namespace

template <PaintBlend kMode>
int BlendDecalRun(Rgba8* px, const Rgba8* decal, const Rgba8* source, int n, const DecalRunParams& p) {
#if defined(__SSE2__)
  return DecalRunSse2<kMode>(px, decal, source, n, p);
#else
  int changed = 0;
  for (int k = 0; k < n; ++k) {
    changed += DecalTexel<kMode>(px + k, decal ? decal[k] : Rgba8{255, 255, 255, 255}, source ? source + k : nullptr, p);
  }
  return changed;
#endif
}

template int BlendDecalRun<PaintBlend::AlphaBlend>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&);
template int BlendDecalRun<PaintBlend::Restore>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&);
template int BlendDecalRun<PaintBlend::Replace>(Rgba8*, const Rgba8*, const Rgba8*, int, const DecalRunParams&);

}  // namespace texelblend
}  // namespace eng
