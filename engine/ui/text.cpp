/*
 * Turns a string into glyph quads. Emit picks the font and the raster size, asks LayoutFor for
 * glyph positions relative to the rectangle's bottom-left corner, and adds a quad for each placed
 * glyph to the batch. LayoutFor splits the text into lines, then measures and places them, and
 * keeps the result with the inputs it came from. The reference it returns points at that one
 * cached layout, which the next call with different inputs overwrites.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/detail/utf8.h"
#include "engine/ui/ui_system.h"

namespace eng {

namespace {

struct Item {
  uint32_t cp;
  GlyphInfo glyph;
};

float LineWidth(const std::vector<Item>& line, float k) {
  // Trailing spaces do not count, so right and centred lines line up on their last visible glyph.
  size_t n = line.size();
  while (n > 0 && line[n - 1].cp == ' ') --n;
  float w = 0.0f;
  for (size_t i = 0; i < n; ++i) w += line[i].glyph.advance * k;
  return w;
}

}  // namespace

const Text::Layout& Text::LayoutFor(Font& f, int pixelSize, float pixelScale, glm::vec2 rectSize) const {
  // An input that affects the result but is left out of this key would leave a stale layout on
  // show. The font's generation belongs here because placed glyphs hold atlas rectangles.
  Key key{text, &f, f.generation(), pixelSize, pixelScale, lineSpacing, rectSize, alignment, wrap};
  if (cached_ && key == key_) return layout_;

  const float k = pixelScale;
  const float maxWidth = rectSize.x;
  std::vector<std::vector<Item>> lines(1);
  std::vector<Item>* cur = &lines.back();
  float width = 0.0f;
  size_t i = 0;
  uint32_t cp = 0;
  while (detail::NextCodepoint(text, i, cp)) {
    if (cp == '\r') continue;
    if (cp == '\n') {
      lines.emplace_back();
      cur = &lines.back();
      width = 0.0f;
      continue;
    }
    const GlyphInfo* g = f.Glyph(cp, pixelSize);
    if (!g) continue;
    const float adv = g->advance * k;
    // A line takes its first glyph even if that alone is too wide, so a narrow rectangle does not
    // produce empty lines.
    if (wrap && maxWidth > 0.0f && !cur->empty() && width + adv > maxWidth) {
      if (cp == ' ') {  // a space at the break is swallowed
        lines.emplace_back();
        cur = &lines.back();
        width = 0.0f;
        continue;
      }
      // If d overflows in "ab cd", this line keeps "ab" without the space, c moves down and d is
      // added after it. With no space on the line, the word is cut just before the glyph that
      // overflows.
      auto space = std::find_if(cur->rbegin(), cur->rend(), [](const Item& it) { return it.cp == ' '; });
      std::vector<Item> carry;
      if (space != cur->rend()) {
        // Break after the last space: the word in progress moves down whole.
        auto cut = space.base();  // first item after the space
        carry.assign(cut, cur->end());
        cur->erase(cut - 1, cur->end());
      }
      lines.emplace_back(std::move(carry));
      cur = &lines.back();
      width = 0.0f;
      for (const Item& it : *cur) width += it.glyph.advance * k;
    }
    cur->push_back(Item{cp, *g});
    width += adv;
  }

  const FontMetrics m = f.Metrics(pixelSize);
  const float lineH = m.lineHeight * k * lineSpacing;
  const float asc = m.ascender * k;
  const float blockH = float(lines.size() - 1) * lineH + (m.ascender - m.descender) * k;
  // Relies on the order of TextAlign: LowerCenter is 7, which gives column 1 and row 2.
  const int col = int(alignment) % 3;
  const int row = int(alignment) / 3;
  float top = rectSize.y;  // upper
  if (row == 1) top = rectSize.y * 0.5f + blockH * 0.5f;
  if (row == 2) top = blockH;

  layout_.glyphs.clear();
  layout_.lines = int(lines.size());
  layout_.width = 0.0f;
  layout_.height = blockH;
  for (size_t l = 0; l < lines.size(); ++l) {
    const float lw = LineWidth(lines[l], k);
    layout_.width = std::max(layout_.width, lw);
    float pen = 0.0f;
    if (col == 1) pen = (rectSize.x - lw) * 0.5f;
    if (col == 2) pen = rectSize.x - lw;
    const float baseline = top - asc - float(l) * lineH;
    for (const Item& it : lines[l]) {
      const GlyphInfo& g = it.glyph;
      // A glyph with no pixels, such as a space, adds no quad but still moves the pen.
      if (g.atlas.width > 0 && g.atlas.height > 0) {
        PlacedGlyph pg;
        pg.min = glm::vec2(pen + float(g.bearingX) * k, baseline + float(g.bearingY - g.atlas.height) * k);
        pg.max = pg.min + glm::vec2(float(g.atlas.width), float(g.atlas.height)) * k;
        pg.atlas = g.atlas;
        layout_.glyphs.push_back(pg);
      }
      pen += g.advance * k;
    }
  }
  key_ = std::move(key);
  cached_ = true;
  return layout_;
}

void Text::Emit(GraphicContext& ctx) const {
  if (text.empty()) return;
  Font* f = font ? font.get() : ctx.ui->defaultFont().get();
  if (!f) return;  // the interface system has already said that no font could be loaded
  // The raster size is a whole number from 1 to 256 and pixelScale makes up the difference: size
  // 400 with both scales at 1 is rasterised at 256 and stretched by 1.5625.
  const int pixelSize = std::clamp(int(std::lround(fontSize * ctx.canvasScale)), 1, 256);
  const float pixelScale = fontSize * ctx.scale.y / float(pixelSize);
  const Layout& lay = LayoutFor(*f, pixelSize, pixelScale, ctx.screen.size());
  const Texture& atlas = *f->atlas();
  const glm::vec2 inv(1.0f / float(atlas.width()), 1.0f / float(atlas.height()));
  const glm::vec4 c = color * ctx.tint;
  for (const PlacedGlyph& g : lay.glyphs) {
    Quad2D q;
    q.min = ctx.screen.min + g.min;
    q.max = ctx.screen.min + g.max;
    q.uvMin = glm::vec2(float(g.atlas.x), float(g.atlas.y)) * inv;
    q.uvMax = glm::vec2(float(g.atlas.x + g.atlas.width), float(g.atlas.y + g.atlas.height)) * inv;
    q.color = c;
    q.texture = &atlas;
    ctx.out.Add(q);
  }
}

}  // namespace eng
