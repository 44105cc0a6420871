#pragma once
// Text widget: UTF-8 text laid out in the element's rectangle with a font's glyph atlas: alignment,
// word wrapping, line spacing, colour. Glyphs are rasterised at the font size times the canvas scale,
// so text stays sharp on dense screens; the element's own scale only stretches the quads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace eng {

enum class TextAlign {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text : public Cloneable<Text, Graphic> {
 public:
  std::string text;             // UTF-8; "\n" starts a new line
  std::shared_ptr<Font> font;   // null: the interface system's default font
  float fontSize = 24.0f;       // canvas units
  TextAlign alignment = TextAlign::UpperLeft;
  bool wrap = true;             // break lines at spaces to fit the rectangle's width
  float lineSpacing = 1.0f;     // multiplies the font's line height

  // One placed glyph, relative to the bottom-left of the rectangle, in screen pixels.
  struct PlacedGlyph {
    glm::vec2 min{0.0f}, max{0.0f};
    TextureRect atlas;
  };
  struct Layout {
    std::vector<PlacedGlyph> glyphs;
    int lines = 0;
    float width = 0.0f;   // of the widest line, screen pixels
    float height = 0.0f;  // of the block of lines, screen pixels
  };
  // Lays the text out for a rectangle of `rectSize` screen pixels, rasterising at `pixelSize` and
  // drawing `pixelScale` screen pixels per raster pixel. Cached until an input changes.
  const Layout& LayoutFor(Font& font, int pixelSize, float pixelScale, glm::vec2 rectSize) const;

  void Emit(GraphicContext& ctx) const override;

 private:
  struct Key {
    std::string text;
    const Font* font = nullptr;
    uint32_t generation = 0;
    int pixelSize = 0;
    float pixelScale = 0, lineSpacing = 0;
    glm::vec2 rect{0.0f};
    TextAlign alignment = TextAlign::UpperLeft;
    bool wrap = false;
    bool operator==(const Key&) const = default;
  };
  mutable Key key_;
  mutable Layout layout_;
  mutable bool cached_ = false;
};

}  // namespace eng
