#pragma once
// Arranges the active children of an element in a grid of equal cells, left to right and top to
// bottom, from the upper-left corner: what item pickers need when entries are copied from a template
// under one parent. The children's anchors, pivot, position and size are driven by the grid.
#include <glm/vec2.hpp>

#include "engine/ui/ui_part.h"

namespace eng {

class RectTransform;

class GridLayout : public Cloneable<GridLayout, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Other; }

  glm::vec2 cellSize{100.0f, 100.0f};
  glm::vec2 spacing{0.0f};
  glm::vec2 padding{0.0f};  // from the left and top edges
  int columns = 0;          // 0 = as many as fit the element's width (at least one)

  // Places the children of this element (laid out in `own`'s rectangle); run by the interface pass.
  void Arrange(const RectTransform& own) const;
};

}  // namespace eng
