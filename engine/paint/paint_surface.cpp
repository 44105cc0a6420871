#include "engine/paint/paint_surface.h"

#include <algorithm>
#include <cmath>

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
    source_.reset();
    image_ = Image(desc.width, desc.height, MultiplyColor(Rgba8{255, 255, 255, 255}, color_));
  }
  tilesX_ = (image_.width + kTileSize - 1) / kTileSize;
  tilesY_ = (image_.height + kTileSize - 1) / kTileSize;
  tileDirty_.assign(size_t(tilesX_) * size_t(tilesY_), 1);
  tileSaved_.assign(tileDirty_.size(), 0);
}

Rgba8 PaintSurface::SourceAt(int x, int y) const {
  if (!source_ || source_->Empty()) return Rgba8{255, 255, 255, 255};
  if (source_->width == image_.width && source_->height == image_.height) return source_->At(x, y);
  const int sx = std::min(source_->width - 1, int((int64_t(x) * source_->width) / image_.width));
  const int sy = std::min(source_->height - 1, int((int64_t(y) * source_->height) / image_.height));
  return source_->At(sx, sy);
}

namespace {

// Where tile t starts and how big it is (edge tiles are cut by the image).
struct TileBox {
  int x0, y0, w, h;
};
TileBox TileOf(const Image& image, int tilesX, uint32_t t) {
  constexpr int kTile = PaintSurface::kTileSize;
  const int x0 = int(t % uint32_t(tilesX)) * kTile, y0 = int(t / uint32_t(tilesX)) * kTile;
  return TileBox{x0, y0, std::min(kTile, image.width - x0), std::min(kTile, image.height - y0)};
}

void SaveTile(const Image& image, int tilesX, uint32_t t, Rgba8* block) {
  const TileBox b = TileOf(image, tilesX, t);
  for (int row = 0; row < b.h; ++row) {
    const Rgba8* line = &image.At(b.x0, b.y0 + row);
    std::copy(line, line + b.w, block + size_t(row) * size_t(b.w));
  }
}

void RestoreTile(Image& image, int tilesX, uint32_t t, const Rgba8* block) {
  const TileBox b = TileOf(image, tilesX, t);
  for (int row = 0; row < b.h; ++row) {
    std::copy(block + size_t(row) * size_t(b.w), block + size_t(row + 1) * size_t(b.w), &image.At(b.x0, b.y0 + row));
  }
}

constexpr size_t kTileTexels = size_t(PaintSurface::kTileSize) * PaintSurface::kTileSize;

}  // namespace

Image PaintSurface::CommittedImage() const {
  Image copy = image_;
  for (size_t i = 0; i < previewTiles_.size(); ++i) {
    RestoreTile(copy, tilesX_, previewTiles_[i], previewBackup_.data() + i * kTileTexels);
  }
  return copy;
}

void PaintSurface::SaveTileForPreview(size_t tile) {
  if (tileSaved_[tile]) return;
  tileSaved_[tile] = 1;
  previewTiles_.push_back(uint32_t(tile));
  previewBackup_.resize(previewTiles_.size() * kTileTexels);
  SaveTile(image_, tilesX_, uint32_t(tile), previewBackup_.data() + (previewTiles_.size() - 1) * kTileTexels);
}

void PaintSurface::ReplacePixels(const Image& image) {
  ENG_ASSERT(image.width == image_.width && image.height == image_.height,
             "PaintSurface::ReplacePixels needs an image of the surface's size");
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
  anyDirty_ = false;
  return rects;
}

void PaintSurface::RevertPreview() {
  if (previewTiles_.empty()) return;
  for (size_t i = 0; i < previewTiles_.size(); ++i) {
    const uint32_t t = previewTiles_[i];
    RestoreTile(image_, tilesX_, t, previewBackup_.data() + i * kTileTexels);
    tileDirty_[t] = 1;
    tileSaved_[t] = 0;
  }
  anyDirty_ = true;
  previewTiles_.clear();
}

PaintSurface::WriteAccess PaintSurface::BeginStamp(bool preview) {
  if (!preview) {
    RevertPreview();
    touched_.clear();
  }
  anyDirty_ = true;  // conservative: a stamp that writes nothing leaves only an empty scan behind
  return WriteAccess{image_.pixels.data(), image_.width, tileDirty_.data(), tilesX_,
                     preview ? nullptr : &touched_, preview ? this : nullptr, tileSaved_.data()};
}

}  // namespace eng
