#pragma once
// Base of everything the interface draws: a colour and whether the pointer can hit it. Widgets turn
// themselves into screen quads when the interface builds its frame.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/quad_batch.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_part.h"

namespace eng {

class UiSystem;

// What a graphic needs to place its quads; built by the interface pass for one element.
struct GraphicContext {
  QuadBatch& out;
  UiRect screen;           // the element's rectangle in screen pixels
  glm::vec2 pivot{0.0f};   // the pivot in screen pixels
  glm::vec2 scale{1.0f};   // pixels per element unit (canvas scale × the element's scales)
  float canvasScale = 1.0f;  // pixels per canvas unit alone; text rasterises at this density
  glm::vec4 tint{1.0f};    // group alpha and control tint, multiplied into the colour
  UiSystem* ui = nullptr;  // fonts and logging; never null during a build
};

class Graphic : public UiPart {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Graphic; }

  glm::vec4 color{1.0f};     // straight RGBA
  bool raycastTarget = true;  // false: the pointer passes through this graphic

  // Appends this graphic's quads for one frame.
  virtual void Emit(GraphicContext& ctx) const = 0;
};

}  // namespace eng
