#include "engine/paint/change_counter.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/paint/texel_map.h"

namespace eng {

namespace {
constexpr uint8_t kUnchanged = 0, kChanged = 1, kNotCounted = 2;
}

ChangeCounter::ChangeCounter(Image reference, int threshold, const TexelMap* counted)
    : reference_(std::move(reference)), threshold_(std::clamp(threshold, 0, 255)) {
  state_.assign(reference_.pixels.size(), kUnchanged);
  counted_ = state_.size();
  if (counted) {
    ENG_ASSERT(counted->width() == reference_.width && counted->height() == reference_.height,
               "ChangeCounter: the texel map must have the reference image's size");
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

bool ChangeCounter::Differs(Rgba8 a, Rgba8 b) const {
  return std::abs(int(a.r) - int(b.r)) > threshold_ || std::abs(int(a.g) - int(b.g)) > threshold_ ||
         std::abs(int(a.b) - int(b.b)) > threshold_ || std::abs(int(a.a) - int(b.a)) > threshold_;
}

void ChangeCounter::Recount(const Image& current) {
  ENG_ASSERT(current.width == reference_.width && current.height == reference_.height,
             "ChangeCounter: the image must have the reference's size");
  changed_ = 0;
  for (size_t i = 0; i < state_.size(); ++i) {
    if (state_[i] == kNotCounted) continue;
    state_[i] = Differs(current.pixels[i], reference_.pixels[i]) ? kChanged : kUnchanged;
    changed_ += state_[i];
  }
}

void ChangeCounter::Update(const Image& current, std::span<const uint32_t> texels) {
  ENG_ASSERT(current.width == reference_.width && current.height == reference_.height,
             "ChangeCounter: the image must have the reference's size");
  const Rgba8* cur = current.pixels.data();
  const Rgba8* ref = reference_.pixels.data();
  for (const uint32_t i : texels) {
    uint8_t& s = state_[i];
    if (s == kNotCounted) continue;
    const uint8_t now = Differs(cur[i], ref[i]) ? kChanged : kUnchanged;
    changed_ = changed_ + now - s;
    s = now;
  }
}

int ChangeCounter::UnchangedPercent() const {
  if (counted_ == 0) return 100;
  return int(((counted_ - changed_) * 100) / counted_);
}

}  // namespace eng
