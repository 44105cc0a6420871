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
}

Rgba8 PaintSurface::SourceAt(int x, int y) const {
  if (!source_ || source_->Empty()) return Rgba8{255, 255, 255, 255};
  if (source_->width == image_.width && source_->height == image_.height) return source_->At(x, y);
  const int sx = std::min(source_->width - 1, int((int64_t(x) * source_->width) / image_.width));
  const int sy = std::min(source_->height - 1, int((int64_t(y) * source_->height) / image_.height));
  return source_->At(sx, sy);
}

Image PaintSurface::CommittedImage() const {
  Image copy = image_;
  for (auto it = previewLog_.rbegin(); it != previewLog_.rend(); ++it) copy.pixels[it->first] = it->second;
  return copy;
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
  if (previewLog_.empty()) return;
  for (auto it = previewLog_.rbegin(); it != previewLog_.rend(); ++it) {
    image_.pixels[it->first] = it->second;
    const uint32_t x = it->first % uint32_t(image_.width), y = it->first / uint32_t(image_.width);
    tileDirty_[size_t(y / kTileSize) * size_t(tilesX_) + size_t(x / kTileSize)] = 1;
  }
  anyDirty_ = true;
  previewLog_.clear();
}

PaintSurface::WriteAccess PaintSurface::BeginStamp(bool preview) {
  if (!preview) {
    RevertPreview();
    touched_.clear();
  }
  anyDirty_ = true;  // conservative: a stamp that writes nothing leaves only an empty scan behind
  return WriteAccess{image_.pixels.data(), image_.width, tileDirty_.data(), tilesX_,
                     preview ? nullptr : &touched_, preview ? &previewLog_ : nullptr};
}

}  // namespace eng
