#pragma once
// Counts how many texels of a painted image differ from a reference image. A texel counts as changed
// when any channel differs by more than the threshold. Kept up to date incrementally from the texels
// each stamp changed, so a reading costs nothing per frame; Recount gives the same answer from scratch.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/image.h"
#include "engine/paint/paint_surface.h"

namespace eng {

class TexelMap;
class TexelMask;

class ChangeTally {
 public:
  // reference: the unchanged state (copied). threshold: 0..255 per channel. counted: when given, only
  // texels this map covers are counted (texels no brush can reach would otherwise pad the share).
  ChangeTally(Image reference, int threshold, const TexelMap* counted = nullptr);
  // The same, counting the texels `counted` covers.
  ChangeTally(Image reference, int threshold, const TexelMask* counted);

  // Recomputes every texel of current (same size as the reference).
  void Recount(const Image& current);
  // Re-evaluates the given runs of texels of current, in any order, overlaps allowed.
  void Update(const Image& current, std::span<const TexelRun> runs);

  // Share of counted texels still unchanged, as a whole percentage rounded down: 100 only while
  // nothing has changed, 0 only when everything has. 100 when nothing is counted.
  int UnchangedPercent() const;
  size_t changedCount() const { return changed_; }
  size_t countedCount() const { return counted_; }
  int threshold() const { return threshold_; }
  const Image& reference() const { return reference_; }

 private:
  bool Differs(Rgba8 a, Rgba8 b) const;
  // Marks every texel covers(x, y) rejects as not counted.
  template <class Covers>
  void CountOnly(Covers&& covers);

  Image reference_;
  int threshold_ = 0;
  std::vector<uint8_t> state_;  // per texel: 0 unchanged, 1 changed, 2 not counted
  size_t counted_ = 0;
  size_t changed_ = 0;
};

}  // namespace eng
