#pragma once
// The CPU image a paintable texture paints into. It starts as source x colour; brushes write texels
// through the stamp functions (brushes.h), which mark 64x64 tiles dirty so the renderer uploads only
// what changed. A preview stamp first keeps each run of texels it is about to write (only those, not
// whole tiles), and RevertPreview copies them back, newest first.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/image.h"

namespace eng {

struct PaintSurfaceDesc {
  std::shared_ptr<const Image> source;  // the picture restore paints back; null = plain white
  int width = 0;                        // size when there is no source (ignored otherwise)
  int height = 0;
  glm::vec4 color{1.0f};                // multiplied into the source when the surface is built
};

// Texels start .. start + count - 1 of an image (index y * width + x), all in one row.
struct TexelRun {
  uint32_t start = 0;
  uint32_t count = 0;
};

// A rectangle of texels, in texel coordinates (rows bottom-up like Image).
struct TexelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class PaintSurface {
 public:
  static constexpr int kTileSize = 64;

  // Builds the image as source x colour. Every tile starts dirty (the whole image needs an upload).
  explicit PaintSurface(const PaintSurfaceDesc& desc);

  int width() const { return image_.width; }
  int height() const { return image_.height; }
  // The current pixels, including any preview that has not been reverted yet.
  const Image& image() const { return image_; }
  // The pixels without the preview: what a save or a full recount must see.
  Image CommittedImage() const;

  const Image* source() const { return source_.get(); }
  // Source texel for restore at (x, y) of this surface; white when there is no source. Sources of
  // another size are sampled at the nearest texel.
  Rgba8 SourceAt(int x, int y) const;
  // Replaces the source (used by later restores only; the pixels are not rebuilt).
  void SetSource(std::shared_ptr<const Image> source) { source_ = std::move(source); }
  // The paintable's current colour, read by restore when paint lands; changing it repaints nothing.
  glm::vec4 color() const { return color_; }
  void SetColor(glm::vec4 color) { color_ = color; }

  // Dirty tiles since the last TakeDirtyTiles, as texel rectangles clipped to the image.
  std::vector<TexelRect> TakeDirtyTiles();
  bool AnyDirty() const { return anyDirty_; }
  int tilesX() const { return tilesX_; }
  int tilesY() const { return tilesY_; }

  // Runs of texels the last committed stamp covered (every texel it changed lies in one); valid until
  // the next committed stamp (previews leave it alone). Change counters update from this list.
  std::span<const TexelRun> lastStampRuns() const { return touched_; }

  bool previewActive() const { return !previewRuns_.empty(); }
  // Puts back every texel a preview wrote and marks their tiles dirty.
  void RevertPreview();
  // Replaces every pixel with image (same size): a reload by name. Drops any preview; all tiles dirty.
  void ReplacePixels(const Image& image);

  // Low-level writer state for the stamp functions in brushes.cpp. Not for other callers.
  struct WriteAccess {
    Rgba8* pixels;
    int width;
    uint8_t* tileDirty;
    int tilesX;
    std::vector<TexelRun>* touched;  // null for previews
    PaintSurface* preview;           // non-null for previews: call KeepForPreview before a write
  };
  // Starts a stamp: a committed stamp first reverts any preview, then clears the touched list.
  WriteAccess BeginStamp(bool preview);
  // Room for the copy of texels start .. start + count - 1 (one row) as they are before a preview
  // writes them; the caller fills it with those texels before writing any of them (the room moves at
  // the next call).
  Rgba8* KeepSlotForPreview(uint32_t start, uint32_t count) {
    if (previewKeptSize_ + count > previewKept_.size()) {
      previewKept_.resize(std::max({2 * previewKept_.size(), previewKeptSize_ + count, size_t(65536)}));
    }
    previewRuns_.push_back(KeptRun{TexelRun{start, count}, previewKeptSize_});
    Rgba8* slot = previewKept_.data() + previewKeptSize_;
    previewKeptSize_ += count;
    return slot;
  }
  // Narrows the newest kept run to its texels first .. first + count - 1 (count 0 drops it): a preview
  // that left the rest as they were need not put them back. The kept copy stays where it is.
  void TrimLastKept(uint32_t first, uint32_t count) {
    KeptRun& kept = previewRuns_.back();
    if (count == 0) {
      previewKeptSize_ = kept.keptAt;
      previewRuns_.pop_back();
      return;
    }
    previewKeptSize_ = kept.keptAt + first + count;
    kept.keptAt += first;
    kept.run.start += first;
    kept.run.count = count;
  }
  // Keeps a copy of texels start .. start + count - 1 (one row) as they are before a preview writes them.
  void KeepForPreview(uint32_t start, uint32_t count) {
    const Rgba8* from = image_.pixels.data() + start;
    std::copy(from, from + count, KeepSlotForPreview(start, count));
  }

 private:
  Image image_;
  std::shared_ptr<const Image> source_;
  glm::vec4 color_{1.0f};
  int tilesX_ = 0, tilesY_ = 0;
  std::vector<uint8_t> tileDirty_;
  bool anyDirty_ = true;
  std::vector<TexelRun> touched_;
  // Runs a preview wrote, in the order written, and where their texels from before are kept (in the
  // same order). Runs may overlap (two previews in a frame), so they are put back newest first.
  struct KeptRun {
    TexelRun run;
    size_t keptAt;
  };
  std::vector<KeptRun> previewRuns_;
  // The kept texels: the first previewKeptSize_ entries are in use; the buffer only grows, so a preview
  // each frame allocates nothing after the first.
  std::vector<Rgba8> previewKept_;
  size_t previewKeptSize_ = 0;
};

// source x colour, channel by channel, rounded to the nearest 8-bit value.
Rgba8 MultiplyColor(Rgba8 texel, glm::vec4 color);

}  // namespace eng
