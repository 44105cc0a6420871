#include "engine/paint/change_tally.h"

// The stamp and count loops are long, simple and hot: let GCC vectorise them in optimised builds
// (clang does at -O2 already).
#if defined(__GNUC__) && !defined(__clang__) && defined(NDEBUG)
#pragma GCC optimize("O3")
#endif

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/paint/texel_map.h"

namespace eng {

namespace {
constexpr uint8_t kUnchanged = 0, kChanged = 1, kNotCounted = 2;
}

ChangeTally::ChangeTally(Image reference, int threshold, const TexelMap* counted)
    : reference_(std::move(reference)), threshold_(std::clamp(threshold, 0, 255)) {
  state_.assign(reference_.pixels.size(), kUnchanged);
  counted_ = state_.size();
  if (counted) {
    ENG_ASSERT(counted->width() == reference_.width && counted->height() == reference_.height,
               "ChangeTally: the texel map must have the reference image's size");
    counted_ = 0;
    for (int y = 0; y < reference_.height; ++y) {
      for (int x = 0; x < reference_.width; ++x) {
        const bool in = counted->Covers(x, y);
        state_[size_t(y) * size_t(reference_.width) + size_t(x)] = in ? kUnchanged : kNotCounted;
        counted_ += in ? 1 : 0;
      }
    }
  }
}

bool ChangeTally::Differs(Rgba8 a, Rgba8 b) const {
  return std::abs(int(a.r) - int(b.r)) > threshold_ || std::abs(int(a.g) - int(b.g)) > threshold_ ||
         std::abs(int(a.b) - int(b.b)) > threshold_ || std::abs(int(a.a) - int(b.a)) > threshold_;
}

void ChangeTally::Recount(const Image& current) {
  ENG_ASSERT(current.width == reference_.width && current.height == reference_.height,
             "ChangeTally: the image must have the reference's size");
  changed_ = 0;
  for (size_t i = 0; i < state_.size(); ++i) {
    if (state_[i] == kNotCounted) continue;
    state_[i] = Differs(current.pixels[i], reference_.pixels[i]) ? kChanged : kUnchanged;
    changed_ += state_[i];
  }
}

void ChangeTally::Update(const Image& current, std::span<const TexelRun> runs) {
  ENG_ASSERT(current.width == reference_.width && current.height == reference_.height,
             "ChangeTally: the image must have the reference's size");
  const Rgba8* cur = current.pixels.data();
  const Rgba8* ref = reference_.pixels.data();
  uint8_t* state = state_.data();
  const int t = threshold_;
  // Branch-free per texel so long runs stay cheap: a texel not counted keeps its state.
  ptrdiff_t delta = 0;
  for (const TexelRun& run : runs) {
    ENG_ASSERT(size_t(run.start) + run.count <= state_.size(), "ChangeTally: a run lies outside the image");
    const uint32_t end = run.start + run.count;
    for (uint32_t i = run.start; i < end; ++i) {
      const Rgba8 a = cur[i], b = ref[i];
      const int d = std::max(std::max(std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g))),
                             std::max(std::abs(int(a.b) - int(b.b)), std::abs(int(a.a) - int(b.a))));
      const uint8_t s = state[i];
      const uint8_t now = s == kNotCounted ? kNotCounted : uint8_t(d > t);
      delta += ptrdiff_t(now == kChanged) - ptrdiff_t(s == kChanged);
      state[i] = now;
    }
  }
  changed_ = size_t(ptrdiff_t(changed_) + delta);
}

int ChangeTally::UnchangedPercent() const {
  if (counted_ == 0) return 100;
  return int(((counted_ - changed_) * 100) / counted_);
}

}  // namespace eng
