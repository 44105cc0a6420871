/*
 * Builds a pixel image from a tinted source picture, tracks which tiles of it have changed, and
 * can undo preview writes. Writers go through BeginStamp, which hands out raw pointers to the
 * pixels and the tile flags; TakeDirtyTiles later turns the set flags into rectangles and clears
 * them. RevertPreview and CommittedImage both replay the kept runs through PutBack, one onto the
 * live pixels, the other onto a copy.
 */
#include "engine/paint/paint_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace eng {
namespace {

uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

}  // namespace

Rgba8 MultiplyColor(Rgba8 t, glm::vec4 c) {
  return Rgba8{ToByte(float(t.r) * c.r), ToByte(float(t.g) * c.g), ToByte(float(t.b) * c.b), ToByte(float(t.a) * c.a)};
}

PaintSurface::PaintSurface(const PaintSurfaceDesc& desc) : source_(desc.source), color_(desc.color) {
  if (source_ && !source_->Empty()) {
    image_ = Image(source_->width, source_->height);
    for (size_t i = 0; i < image_.pixels.size(); ++i) image_.pixels[i] = MultiplyColor(source_->pixels[i], color_);
  } else {
    ENG_ASSERT(desc.width > 0 && desc.height > 0, "PaintSurface needs a source image or a size");
    // A source that is present but empty is dropped too, so SourceAt answers with the same white
    // this image starts from.
    source_.reset();
    image_ = Image(desc.width, desc.height, MultiplyColor(Rgba8{255, 255, 255, 255}, color_));
  }
  // Rounds up so that a partial tile at the edge counts: width 130 gives (130 + 63) / 64 = 3
  // tiles, the last one 2 texels wide.
  tilesX_ = (image_.width + kTileSize - 1) / kTileSize;
  tilesY_ = (image_.height + kTileSize - 1) / kTileSize;
  tileDirty_.assign(size_t(tilesX_) * size_t(tilesY_), 1);
}

Rgba8 PaintSurface::SourceAt(int x, int y) const {
  if (!source_ || source_->Empty()) return Rgba8{255, 255, 255, 255};
  if (source_->width == image_.width && source_->height == image_.height) return source_->At(x, y);
  const int sx = std::min(source_->width - 1, int((int64_t(x) * source_->width) / image_.width));
  const int sy = std::min(source_->height - 1, int((int64_t(y) * source_->height) / image_.height));
  return source_->At(sx, sy);
}

namespace {

// Puts the kept texels of runs back into pixels, newest run first, calling done(run) after each.
template <class Runs, class Fn>
void PutBack(const Runs& runs, const Rgba8* kept, Rgba8* pixels, Fn&& done) {
  for (size_t i = runs.size(); i-- > 0;) {
    const TexelRun& run = runs[i].run;
    std::copy(kept + runs[i].keptAt, kept + runs[i].keptAt + run.count, pixels + run.start);
    done(run);
  }
}

}  // namespace

Image PaintSurface::CommittedImage() const {
  Image copy = image_;
  PutBack(previewRuns_, previewKept_.data(), copy.pixels.data(), [](const TexelRun&) {});
  return copy;
}

void PaintSurface::ReplacePixels(const Image& image) {
  ENG_ASSERT(image.width == image_.width && image.height == image_.height,
             "PaintSurface::ReplacePixels needs an image of the surface's size");
  // The preview has to go before the copy; its kept runs would otherwise be put back later, over
  // the new image.
  RevertPreview();
  image_.pixels = image.pixels;
  std::fill(tileDirty_.begin(), tileDirty_.end(), 1);
  anyDirty_ = true;
  touched_.clear();
}

std::vector<TexelRect> PaintSurface::TakeDirtyTiles() {
  std::vector<TexelRect> rects;
  if (!anyDirty_) return rects;
  for (int ty = 0; ty < tilesY_; ++ty) {
    for (int tx = 0; tx < tilesX_; ++tx) {
      uint8_t& flag = tileDirty_[size_t(ty) * size_t(tilesX_) + size_t(tx)];
      if (!flag) continue;
      flag = 0;
      const int x = tx * kTileSize, y = ty * kTileSize;
      rects.push_back(TexelRect{x, y, std::min(kTileSize, image_.width - x), std::min(kTileSize, image_.height - y)});
    }
  }
  // Whoever sets a tile flag must set anyDirty_ as well, or the early return above skips the tile.
  anyDirty_ = false;
  return rects;
}

void PaintSurface::RevertPreview() {
  if (previewRuns_.empty()) return;
  const uint32_t width = uint32_t(image_.width);
  PutBack(previewRuns_, previewKept_.data(), image_.pixels.data(), [&](const TexelRun& run) {
    const uint32_t y = run.start / width, x = run.start % width;
    uint8_t* rowTiles = tileDirty_.data() + size_t(y / kTileSize) * size_t(tilesX_);
    // A run can cross tiles: x = 60 with count 10 ends at texel 69, so tiles 0 and 1 are both
    // marked.
    for (uint32_t tx = x / kTileSize; tx <= (x + run.count - 1) / kTileSize; ++tx) rowTiles[tx] = 1;
  });
  anyDirty_ = true;
  previewRuns_.clear();
  previewKeptSize_ = 0;
}

PaintSurface::WriteAccess PaintSurface::BeginStamp(bool preview) {
  if (!preview) {
    RevertPreview();
    touched_.clear();
  }
  anyDirty_ = true;  // conservative: a stamp that writes nothing leaves only an empty scan behind
  return WriteAccess{image_.pixels.data(), image_.width, tileDirty_.data(), tilesX_,
                     preview ? nullptr : &touched_, preview ? this : nullptr};
}

}  // namespace eng
