/*
 * Holds one state byte per texel and a running count of the changed ones, so a stamp costs only
 * the texels it touched. The constructors decide which texels count, Recount sets all states from
 * a full image, and Update re-evaluates runs and adds the net difference to the count. Update
 * picks a 32-texel, 16-texel or single-texel routine by run length and CPU; all three must give
 * the same states and the same difference.
 */
#include "engine/paint/change_tally.h"

// The stamp and count loops are long, simple and hot: let GCC vectorise them in optimised builds
// (clang does at -O2 already).
#if defined(__GNUC__) && !defined(__clang__) && defined(NDEBUG)
#pragma GCC optimize("O3")
#endif

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/core/log.h"
#include "engine/paint/texel_map.h"

namespace eng {

namespace {
// The values matter: 0 and 1 let a comparison result serve as the state and let states be summed
// straight into the changed count.
constexpr uint8_t kUnchanged = 0, kChanged = 1, kNotCounted = 2;
}

// Clamping keeps the threshold within one byte, which the vector routines need. At 255 no texel
// can differ.
ChangeTally::ChangeTally(Image reference, int threshold, const TexelMap* counted)
    : reference_(std::move(reference)), threshold_(std::clamp(threshold, 0, 255)) {
  state_.assign(reference_.pixels.size(), kUnchanged);
  counted_ = state_.size();
  if (counted) {
    ENG_ASSERT(counted->width() == reference_.width && counted->height() == reference_.height,
               "ChangeTally: the texel map must have the reference image's size");
    CountOnly([counted](int x, int y) { return counted->Covers(x, y); });
  }
}

ChangeTally::ChangeTally(Image reference, int threshold, const TexelMask* counted)
    : reference_(std::move(reference)), threshold_(std::clamp(threshold, 0, 255)) {
  state_.assign(reference_.pixels.size(), kUnchanged);
  counted_ = state_.size();
  if (counted) {
    ENG_ASSERT(counted->width() == reference_.width && counted->height() == reference_.height,
               "ChangeTally: the texel mask must have the reference image's size");
    CountOnly([counted](int x, int y) { return counted->Covers(x, y); });
  }
}

template <class Covers>
void ChangeTally::CountOnly(Covers&& covers) {
  // Leaves changed_ alone, so it belongs in construction, before any texel has been marked
  // changed.
  counted_ = 0;
  for (int y = 0; y < reference_.height; ++y) {
    for (int x = 0; x < reference_.width; ++x) {
      const bool in = covers(x, y);
      state_[size_t(y) * size_t(reference_.width) + size_t(x)] = in ? kUnchanged : kNotCounted;
      counted_ += in ? 1 : 0;
    }
  }
}

bool ChangeTally::Differs(Rgba8 a, Rgba8 b) const {
  // Strictly greater: with a threshold of 10, channel values 100 and 110 still match, while 100
  // and 111 differ.
  return std::abs(int(a.r) - int(b.r)) > threshold_ || std::abs(int(a.g) - int(b.g)) > threshold_ ||
         std::abs(int(a.b) - int(b.b)) > threshold_ || std::abs(int(a.a) - int(b.a)) > threshold_;
}

void ChangeTally::Recount(const Image& current) {
  ENG_ASSERT(current.width == reference_.width && current.height == reference_.height,
             "ChangeTally: the image must have the reference's size");
  changed_ = 0;
  for (size_t i = 0; i < state_.size(); ++i) {
    // Texels that are not counted keep their mark, as it is the only record of what the mask or
    // map excluded.
    if (state_[i] == kNotCounted) continue;
    state_[i] = Differs(current.pixels[i], reference_.pixels[i]) ? kChanged : kUnchanged;
    changed_ += state_[i];
  }
}

namespace {

// One texel: its new state from the largest channel difference, and the change in the changed count.
inline void UpdateTexel(Rgba8 a, Rgba8 b, int t, uint8_t* state, ptrdiff_t* delta) {
  const int d = std::max(std::max(std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g))),
                         std::max(std::abs(int(a.b) - int(b.b)), std::abs(int(a.a) - int(b.a))));
  const uint8_t s = *state;
  // The comparison yields exactly kChanged or kUnchanged. The difference is then +1 for a newly
  // changed texel, -1 for one painted back to the reference, and 0 otherwise.
  const uint8_t now = s == kNotCounted ? kNotCounted : uint8_t(d > t);
  *delta += ptrdiff_t(now == kChanged) - ptrdiff_t(s == kChanged);
  *state = now;
}

#if defined(__SSE2__)
// Sixteen texels at a time: per-byte differences over the threshold, narrowed to one byte per texel,
// then the states updated and the changed texels summed sixteen bytes at once.
inline void UpdateSixteen(const Rgba8* cur, const Rgba8* ref, __m128i threshold, uint8_t* state, ptrdiff_t* delta) {
  const __m128i zero = _mm_setzero_si128();
  __m128i same[4];
  for (int q = 0; q < 4; ++q) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + 4 * q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + 4 * q));
    // Unsigned saturating subtraction gives 0 in the negative direction, so OR-ing both directions
    // yields the absolute difference: 10 and 14 give 0 | 4 = 4.
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    // Subtracting the threshold leaves 0 in each channel within it. Comparing 32 bits at once then
    // tests all four channels of a texel together.
    same[q] = _mm_cmpeq_epi32(_mm_subs_epu8(diff, threshold), zero);  // all ones: no channel over
  }
  // Signed saturation keeps 0 and -1 intact, so the masks shrink from 32 to 8 bits per texel,
  // still in texel order.
  const __m128i sameBytes = _mm_packs_epi16(_mm_packs_epi32(same[0], same[1]), _mm_packs_epi32(same[2], same[3]));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i notCounted = _mm_cmpeq_epi8(old, _mm_set1_epi8(char(kNotCounted)));
  const __m128i changed = _mm_andnot_si128(_mm_or_si128(sameBytes, notCounted), one);  // 1 where changed now
  // Puts the 2 back for texels that are not counted; changed is 0 there.
  const __m128i now = _mm_or_si128(changed, _mm_and_si128(notCounted, old));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), now);
  const __m128i wasChanged = _mm_and_si128(_mm_cmpeq_epi8(old, one), one);
  // A sum of absolute differences against zero adds up eight bytes per 64-bit half. Each half ends
  // between -8 and 8, so its low 32 bits carry the signed result.
  const __m128i sums = _mm_sub_epi64(_mm_sad_epu8(changed, zero), _mm_sad_epu8(wasChanged, zero));
  *delta += ptrdiff_t(_mm_cvtsi128_si32(sums)) + ptrdiff_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The target attribute compiles this one function for AVX2 whatever the build's baseline, so it
// may be called only after TallyHasAvx2 returns true.
#define TALLY_HAS_AVX2 1
// Thirty-two texels at a time where the CPU has AVX2: the same steps in registers twice as wide.
__attribute__((target("avx2"))) void UpdateThirtyTwo(const Rgba8* cur, const Rgba8* ref, uint8_t t, uint8_t* state,
                                                     ptrdiff_t* delta) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i threshold = _mm256_set1_epi8(char(t));
  __m256i same[4];
  for (int q = 0; q < 4; ++q) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur + 8 * q));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ref + 8 * q));
    const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    same[q] = _mm256_cmpeq_epi32(_mm256_subs_epu8(diff, threshold), zero);
  }
  // The packs work within 128-bit halves: the permute puts the 32 texels back in order.
  const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(same[0], same[1]), _mm256_packs_epi32(same[2], same[3]));
  // Each 32-bit group holds four texels. After packing, the groups start at texels 0, 8, 16, 24,
  // 4, 12, 20, 28; picking 0, 4, 1, 5 and so on restores 0, 4, 8, 12.
  const __m256i sameBytes = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state));
  const __m256i notCounted = _mm256_cmpeq_epi8(old, _mm256_set1_epi8(char(kNotCounted)));
  const __m256i changed = _mm256_andnot_si256(_mm256_or_si256(sameBytes, notCounted), one);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(state), _mm256_or_si256(changed, _mm256_and_si256(notCounted, old)));
  const __m256i wasChanged = _mm256_and_si256(_mm256_cmpeq_epi8(old, one), one);
  const __m256i sums = _mm256_sub_epi64(_mm256_sad_epu8(changed, zero), _mm256_sad_epu8(wasChanged, zero));
  alignas(32) int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
  *delta += ptrdiff_t(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}

bool TallyHasAvx2() {
  // The CPU is queried once and the answer kept for later calls.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
#endif

}  // namespace

void ChangeTally::Update(const Image& current, std::span<const TexelRun> runs) {
  ENG_ASSERT(current.width == reference_.width && current.height == reference_.height,
             "ChangeTally: the image must have the reference's size");
  const Rgba8* cur = current.pixels.data();
  const Rgba8* ref = reference_.pixels.data();
  uint8_t* state = state_.data();
  const int t = threshold_;
#if defined(__SSE2__)
  // Values above 127 turn negative as char but keep their bits, and the saturating subtraction
  // reads them as unsigned.
  const __m128i threshold = _mm_set1_epi8(char(uint8_t(t)));
#endif
  // A texel not counted keeps its state.
  ptrdiff_t delta = 0;
#if defined(TALLY_HAS_AVX2)
  const bool avx2 = TallyHasAvx2();
#endif
  for (const TexelRun& run : runs) {
    // The loops below use raw pointers, so a run past the end would read and write out of bounds.
    ENG_ASSERT(size_t(run.start) + run.count <= state_.size(), "ChangeTally: a run lies outside the image");
    uint32_t i = run.start;
    const uint32_t end = run.start + run.count;
    // The last group of a run may end at the run's end and overlap the one before: a texel whose state
    // already matches the image re-evaluates to the same state and adds nothing to the count.
#if defined(TALLY_HAS_AVX2)
    if (avx2 && run.count >= 32) {
      for (; i + 32 <= end; i += 32) UpdateThirtyTwo(cur + i, ref + i, uint8_t(t), state + i, &delta);
      // For a run of 70 from texel 100, full groups cover 100 to 163 and this one covers 138 to
      // 169. The length check keeps its start inside the run.
      if (i != end) UpdateThirtyTwo(cur + end - 32, ref + end - 32, uint8_t(t), state + end - 32, &delta);
      continue;
    }
#endif
#if defined(__SSE2__)
    // Also takes runs of 16 to 31 texels on AVX2 machines: a run of 20 is done as texels 0 to 15,
    // then 4 to 19.
    if (run.count >= 16) {
      for (; i + 16 <= end; i += 16) UpdateSixteen(cur + i, ref + i, threshold, state + i, &delta);
      if (i != end) UpdateSixteen(cur + end - 16, ref + end - 16, threshold, state + end - 16, &delta);
      continue;
    }
#endif
    // Shorter runs go texel by texel, since a full group would reach outside the run.
    for (; i < end; ++i) UpdateTexel(cur[i], ref[i], t, state + i, &delta);
  }
  // Added as signed numbers, because painting texels back to the reference makes delta negative.
  changed_ = size_t(ptrdiff_t(changed_) + delta);
}

int ChangeTally::UnchangedPercent() const {
  if (counted_ == 0) return 100;
  // Multiplying before dividing keeps the precision, and the division rounds down: one changed
  // texel in 1000 gives 99900 / 1000 = 99.
  return int(((counted_ - changed_) * 100) / counted_);
}

}  // namespace eng
