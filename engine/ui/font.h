#pragma once
// A font face with a glyph atlas: glyphs are rasterised by FreeType on first use at the pixel size
// asked for and packed into one RGBA texture (white, coverage in alpha), which the interface draws
// text from. Works without a GPU; the renderer uploads the atlas as it grows.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/texture.h"

namespace eng {

// One rasterised glyph, in pixels of its raster size.
struct GlyphInfo {
  TextureRect atlas;   // where the bitmap sits in the atlas (empty for blank glyphs such as space)
  int bearingX = 0;    // from the pen to the bitmap's left edge
  int bearingY = 0;    // from the baseline up to the bitmap's top edge
  float advance = 0;   // pen movement to the next glyph
};

// Vertical metrics at one pixel size.
struct FontMetrics {
  float ascender = 0;   // baseline to the top of the tallest glyphs
  float descender = 0;  // baseline to the bottom of descenders (negative)
  float lineHeight = 0; // baseline to baseline
};

class Font {
 public:
  // Reads a TrueType / OpenType file. A missing or unreadable file gives null and a log line naming it.
  static std::shared_ptr<Font> Load(const std::string& path);
  // A font over the file's bytes; null and a log line when FreeType rejects them.
  static std::shared_ptr<Font> FromBytes(std::vector<uint8_t> bytes, const std::string& nameForLog);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& name() const { return name_; }
  // The glyph of `codepoint` at `pixelSize` (1..256), rasterised now if new; a code point the font lacks
  // gives its missing-glyph box. Null only when the atlas is full.
  const GlyphInfo* Glyph(uint32_t codepoint, int pixelSize);
  FontMetrics Metrics(int pixelSize);
  // The atlas texture; it keeps its identity while it grows.
  const std::shared_ptr<Texture>& atlas() const { return atlas_; }
  // Changes whenever glyphs already handed out were dropped (the atlas was full and started over),
  // so callers holding laid-out text know to lay it out again.
  uint32_t generation() const { return generation_; }
  size_t glyphCount() const { return glyphs_.size(); }

 private:
  struct Face;
  Font() = default;
  bool Pack(int w, int h, int& x, int& y);
  void Grow();
  void Reset();

  std::string name_;
  std::unique_ptr<Face> face_;
  std::shared_ptr<Texture> atlas_;
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  std::unordered_map<int, FontMetrics> metrics_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace eng
