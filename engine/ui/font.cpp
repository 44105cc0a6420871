/*
 * Rasterises glyphs with FreeType and packs them into a texture atlas in rows called shelves.
 * Glyph looks in its cache, and on a miss renders the character, asks Pack for room and copies the
 * coverage in. Pack doubles the atlas height through Grow when needed; when it finds no room,
 * Glyph calls Reset and tries once more. Glyph and Metrics share one FreeType face, whose size is
 * tracked in currentSize. Pointers returned by Glyph survive later insertions but not a Reset,
 * which clears the cache.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/log.h"

namespace eng {

namespace {
constexpr int kAtlasWidth = 512;
constexpr int kAtlasStartHeight = 256;
constexpr int kAtlasMaxHeight = 4096;
}  // namespace

// The destructor body runs before bytes is destroyed, and releases the face before the library it
// came from. The null checks let it clean up after a load that failed halfway.
struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<uint8_t> bytes;  // FreeType reads the face from these for its whole life
  int currentSize = 0;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::shared_ptr<Font> Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogError("ui", "font file '" + path + "' could not be opened");
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromBytes(std::move(bytes), path);
}

std::shared_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, const std::string& nameForLog) {
  auto face = std::make_unique<Face>();
  face->bytes = std::move(bytes);
  if (FT_Init_FreeType(&face->library) != 0) {
    LogError("ui", "FreeType could not start; font '" + nameForLog + "' not loaded");
    return nullptr;
  }
  if (face->bytes.empty() ||
      FT_New_Memory_Face(face->library, face->bytes.data(), FT_Long(face->bytes.size()), 0, &face->face) != 0) {
    LogError("ui", "font '" + nameForLog + "' is not a font FreeType can read");
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font());
  font->name_ = nameForLog;
  font->face_ = std::move(face);
  TextureDesc desc;
  desc.wrap = TextureWrap::Clamp;
  desc.fill = Rgba8{255, 255, 255, 0};
  desc.width = kAtlasWidth;
  desc.height = kAtlasStartHeight;
  font->atlas_ = Texture::Create(desc);
  font->atlas_->name = "font atlas " + nameForLog;
  return font;
}

Font::~Font() = default;

FontMetrics Font::Metrics(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 256);
  auto it = metrics_.find(pixelSize);
  if (it != metrics_.end()) return it->second;
  FT_Face f = face_->face;
  FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));
  // Recorded so that Glyph notices the size change; otherwise it could render at this size while
  // caching under another.
  face_->currentSize = pixelSize;
  FontMetrics m;
  // FreeType gives these metrics in 1/64 pixel: 832 means 13 pixels.
  m.ascender = float(f->size->metrics.ascender) / 64.0f;
  m.descender = float(f->size->metrics.descender) / 64.0f;
  m.lineHeight = float(f->size->metrics.height) / 64.0f;
  if (m.lineHeight <= 0.0f) m.lineHeight = m.ascender - m.descender;
  metrics_.emplace(pixelSize, m);
  return m;
}

// Fills the current shelf left to right with a one-pixel gap, and opens a new one above it when
// the width runs out. In an empty atlas a 10x12 glyph lands at (1, 1) and moves shelfX_ to 12; if
// nothing taller joins it, the next shelf starts at y = 1 + 12 + 1 = 14.
bool Font::Pack(int w, int h, int& x, int& y) {
  if (w + 2 > kAtlasWidth || h + 2 > kAtlasMaxHeight) return false;
  if (shelfX_ + w + 1 > kAtlasWidth) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 1;
    shelfH_ = 0;
  }
  while (shelfY_ + h + 1 > atlas_->height()) {
    if (atlas_->height() >= kAtlasMaxHeight) return false;
    Grow();
  }
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

void Font::Grow() {
  // Rows are bottom-up, so the old rows keep their coordinates and the new space is added on top.
  const Image& old = *atlas_->cpu();
  Image bigger(old.width, old.height * 2, Rgba8{255, 255, 255, 0});
  std::copy(old.pixels.begin(), old.pixels.end(), bigger.pixels.begin());
  atlas_->SetPixels(std::move(bigger));
}

void Font::Reset() {
  LogWarn("ui", "glyph atlas of '" + name_ + "' is full; starting it over");
  glyphs_.clear();
  shelfX_ = 1;
  shelfY_ = 1;
  shelfH_ = 0;
  atlas_->SetPixels(Image(atlas_->width(), atlas_->height(), Rgba8{255, 255, 255, 0}));
  ++generation_;
}

const GlyphInfo* Font::Glyph(uint32_t codepoint, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 256);
  // The size sits in the upper 32 bits and the code point in the lower, so one character at two
  // sizes gets two entries.
  const uint64_t key = (uint64_t(uint32_t(pixelSize)) << 32) | codepoint;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return &it->second;

  FT_Face f = face_->face;
  if (face_->currentSize != pixelSize) {
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));
    face_->currentSize = pixelSize;
  }
  GlyphInfo info;
  if (FT_Load_Char(f, FT_ULong(codepoint), FT_LOAD_RENDER) != 0) {
    // A glyph FreeType cannot render still takes room, so the rest of the line keeps its place.
    info.advance = float(pixelSize) * 0.5f;
    // Cached as well, so the failed load is not repeated for each use.
    return &glyphs_.emplace(key, info).first->second;
  }
  const FT_GlyphSlot g = f->glyph;
  const FT_Bitmap& bm = g->bitmap;
  info.bearingX = g->bitmap_left;
  info.bearingY = g->bitmap_top;
  info.advance = float(g->advance.x) / 64.0f;
  const int w = int(bm.width), h = int(bm.rows);
  if (w > 0 && h > 0) {
    int x = 0, y = 0;
    if (!Pack(w, h, x, y)) {
      Reset();
      if (!Pack(w, h, x, y)) {
        LogError("ui", "glyph too large for the atlas of '" + name_ + "'");
        return nullptr;
      }
    }
    Image& img = atlas_->EditPixels();
    for (int r = 0; r < h; ++r) {
      // pitch is the distance in bytes between rows, which can differ from w.
      const uint8_t* row = bm.buffer + ptrdiff_t(r) * bm.pitch;
      const int dy = y + (h - 1 - r);  // FreeType rows run top-down, the atlas bottom-up
      for (int c = 0; c < w; ++c) img.At(x + c, dy) = Rgba8{255, 255, 255, row[c]};
    }
    atlas_->MarkDirty(TextureRect{x, y, w, h});
    info.atlas = TextureRect{x, y, w, h};
  }
  return &glyphs_.emplace(key, info).first->second;
}

}  // namespace eng
