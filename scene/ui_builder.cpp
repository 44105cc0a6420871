/*
 * Turns rectangles, colours and text into interface objects. Panel is the base: it makes an object
 * with a rectangle and a tinted image, and the buttons, plates, palette and banner are panels with
 * a label, a click handler or pointer input switched off. At and Fill make the rectangles, pinned
 * to a point or stretched over the parent. The one state kept between calls is the texture cache,
 * whose weak references do not themselves keep a texture alive.
 */
#include "scene/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/image.h"
#include "engine/core/scene.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"

namespace scene::ui {

eng::RectDesc At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivot) {
  // With both anchors on one point, sizeDelta is the real size. Anchor {0.5, 0}, position {0, 90}
  // and size {280, 96} span 42 to 138 units above the parent's bottom edge.
  return {.anchorMin = anchor, .anchorMax = anchor, .pivot = pivot, .anchoredPosition = position, .sizeDelta = size};
}

eng::RectDesc Fill(float inset) {
  // With the anchors at opposite corners, sizeDelta is added to the parent's size: an inset of 10
  // in a 500 by 64 parent gives 480 by 44.
  return {.anchorMin = {0, 0},
          .anchorMax = {1, 1},
          .pivot = {0.5f, 0.5f},
          .anchoredPosition = {0, 0},
          .sizeDelta = {-2 * inset, -2 * inset}};
}

eng::GameObject& Canvas(eng::Scene& s, const std::string& name, eng::GameObject* parent, int sortOrder) {
  eng::GameObject& o = s.CreateObject(name, parent);
  o.AddComponent<eng::Canvas>(eng::CanvasDesc{.sortOrder = sortOrder,
                                              .scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize,
                                              .referenceResolution = {1280.0f, 720.0f},
                                              .matchWidthOrHeight = 0.5f});
  return o;
}

std::shared_ptr<eng::Texture> RoundedTexture(glm::vec2 size) {
  // Drawn at half the element's size, so the corners keep their radius however the element is
  // stretched (the interface has no sliced images). Shared between elements of the same size.
  static std::map<std::pair<int, int>, std::weak_ptr<eng::Texture>> cache;
  // A 280 by 96 button gets a 140 by 48 texture. The lower bound also covers the zero or negative
  // sizeDelta of a stretched rectangle, which gives 8 by 8.
  const int w = std::clamp(int(size.x * 0.5f), 8, 1024), h = std::clamp(int(size.y * 0.5f), 8, 1024);
  // A new key starts with an empty weak pointer, so a first use and an expired texture both fall
  // through to drawing.
  auto& slot = cache[{w, h}];
  if (auto t = slot.lock()) return t;
  // Drawn when first shown: most panels belong to screens the first frame does not show.
  auto t = eng::Texture::Deferred(w, h,
                                  [w, h] {
                                    // Capped at half the shorter side, which also keeps the clamps
                                    // below valid: their lower bound may not exceed the upper one.
                                    const float radius = std::min(14.0f, float(std::min(w, h)) * 0.5f);
                                    eng::Image img(w, h);
                                    for (int y = 0; y < h; ++y) {
                                      for (int x = 0; x < w; ++x) {
                                        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                                        // The nearest point of the rectangle inset by the radius.
                                        // Along a straight side only one axis differs, so the
                                        // distance stays below the radius; only the corners go
                                        // past it.
                                        const float cx = std::clamp(px, radius, float(w) - radius);
                                        const float cy = std::clamp(py, radius, float(h) - radius);
                                        const float d = std::hypot(px - cx, py - cy);
                                        // The edge fades over one texel: with radius 14, alpha is
                                        // 1 up to a distance of 13.5, 0.5 at 14 and 0 from 14.5.
                                        const float a = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
                                        // White even where alpha is 0, so filtering across the
                                        // edge mixes in no dark fringe.
                                        img.At(x, y) = {255, 255, 255, uint8_t(std::lround(a * 255.0f))};
                                      }
                                    }
                                    return img;
                                  },
                                  {.mipmaps = false, .wrap = eng::TextureWrap::Clamp});
  slot = t;
  return t;
}

eng::GameObject& Panel(eng::Scene& s, const std::string& name, eng::GameObject* parent, const eng::RectDesc& rect,
                       const glm::vec4& color) {
  eng::GameObject& o = s.CreateObject(name, parent);
  o.AddComponent<eng::RectTransform>(rect);
  auto& img = o.AddComponent<eng::UiImage>();
  // Sized from sizeDelta, which is the element's real size only when its anchors meet, as in At.
  img.sprite.texture = RoundedTexture(rect.sizeDelta);
  img.color = color;
  return o;
}

eng::Text& Label(eng::Scene& s, const std::string& name, eng::GameObject* parent, const std::string& text, float size,
                 const glm::vec4& color, const eng::RectDesc* rect) {
  eng::GameObject& o = s.CreateObject(name, parent);
  o.AddComponent<eng::RectTransform>(rect ? *rect : Fill());
  auto& t = o.AddComponent<eng::Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.alignment = eng::TextAlign::MiddleCenter;
  // Keeps the text from taking the press meant for the button under it.
  t.raycastTarget = false;
  return t;
}

eng::Button& ButtonWithLabel(eng::Scene& s, const std::string& name, eng::GameObject* parent, const eng::RectDesc& rect,
                             const std::string& label, const glm::vec4& color, std::function<void()> onClick) {
  // A soft shadow a little below the button, then the button itself on top.
  eng::RectDesc shadowRect = rect;
  shadowRect.anchoredPosition += glm::vec2(0, -6);
  // A sibling of the button, not a child: hiding or moving the returned button leaves the shadow
  // where it is.
  eng::GameObject& shadow = Panel(s, name + " Shadow", parent, shadowRect, kShadow);
  shadow.GetComponent<eng::UiImage>()->raycastTarget = false;
  eng::GameObject& o = Panel(s, name, parent, rect, color);
  auto& b = o.AddComponent<eng::Button>();
  if (onClick) b.onClick.AddListener(std::move(onClick));
  // The label fits the button: by height, and by width for longer words.
  const float byWidth = rect.sizeDelta.x * 1.7f / std::max<float>(4.0f, float(label.size()));
  // "Hand it back" (12 characters) on a 280 by 96 button: 40.3 by height, 39.7 by width, so 39.7
  // is used.
  Label(s, "Label", &o, label, std::clamp(std::min(rect.sizeDelta.y * 0.42f, byWidth), 16.0f, 44.0f), glm::vec4(1.0f));
  return b;
}

eng::GameObject& Plate(eng::Scene& s, const std::string& name, eng::GameObject* parent, const eng::RectDesc& rect,
                       const glm::vec4& color) {
  eng::GameObject& o = Panel(s, name, parent, rect, color);
  o.GetComponent<eng::UiImage>()->raycastTarget = false;
  return o;
}

eng::GameObject& Group(eng::Scene& s, const std::string& name, eng::GameObject& parent) {
  eng::GameObject& g = s.CreateObject(name, &parent);
  g.AddComponent<eng::RectTransform>(Fill());
  return g;
}

eng::GameObject& ColourRow(eng::Scene& s, const std::string& name, eng::GameObject& screen,
                           const std::vector<glm::vec4>& colors, const std::string& hint,
                           std::function<void(int)> onPick) {
  const float cell = 78.0f, gap = 14.0f;
  // Five colours: 390 for the cells, 56 for the gaps and 40 for the margins make 486.
  const float width = float(colors.size()) * cell + float(colors.size() - 1) * gap + 40.0f;
  eng::GameObject& row = Panel(s, name, &screen, At({0.5f, 0}, {0, 24}, {std::max(width, 360.0f), 150}, {0.5f, 0}));
  row.AddComponent<eng::ScreenFit>();  // a long palette shrinks to fit a narrow screen
  eng::RectDesc hintRect = At({0.5f, 1}, {0, -24}, {std::max(width, 360.0f) - 20.0f, 36});
  Label(s, "Hint", &row, hint, 26, kInk, &hintRect);
  for (size_t i = 0; i < colors.size(); ++i) {
    // Uses the unwidened width, so a short row stays centred in the 360 minimum: two colours sit
    // at -46 and 46, five run from -184 to 184 in steps of 92.
    const float x = -0.5f * (width - 40.0f) + cell * 0.5f + float(i) * (cell + gap);
    const std::string button = "Colour " + std::to_string(i + 1);
    Plate(s, button + " Shadow", &row, At({0.5f, 0}, {x, 56 - 5}, {cell, cell}), kShadow);
    eng::GameObject& b = Panel(s, button, &row, At({0.5f, 0}, {x, 56}, {cell, cell}), colors[i]);
    const int index = int(i);
    // Each handler holds its own copy of the callback and index, as it outlives this loop.
    b.AddComponent<eng::Button>().onClick.AddListener([onPick, index] {
      if (onPick) onPick(index);
    });
  }
  return row;
}

eng::GameObject& Banner(eng::Scene& s, eng::GameObject& screen, const std::string& title, const glm::vec4& color,
                        const glm::vec4& ink, float size) {
  // The pivot is on the top edge, so the plate spans 92 to 156 units below the screen's top.
  eng::GameObject& banner = Panel(s, "Banner", &screen, At({0.5f, 1}, {0, -92}, {500, 64}, {0.5f, 1}), color);
  banner.GetComponent<eng::UiImage>()->raycastTarget = false;
  // On a narrow screen it shrinks clear of the HUD's column at the right (coins, gear) and its mirror.
  banner.AddComponent<eng::ScreenFit>().reserve = {2.0f * 88.0f, 0.0f};
  Label(s, "Title", &banner, title, size, ink);
  return banner;
}

}  // namespace scene::ui
