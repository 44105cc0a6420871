/*
 * Lays out children in row order from the upper-left corner. Inactive children and those without a
 * RectTransform take no cell, so they leave no gaps.
 */
#include "engine/ui/grid_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace eng {

void GridLayout::Arrange(const RectTransform& own) const {
  int cols = columns;
  if (cols <= 0) {
    const float step = cellSize.x + spacing.x;
    // A row of n cells has n - 1 gaps, so one spacing is added back: width 320, cells 100, spacing
    // 10 and no padding give 330 / 110 = 3 columns.
    const float room = own.size().x - 2.0f * padding.x + spacing.x;
    cols = step > 0.0f ? std::max(1, int(std::floor(room / step))) : 1;
  }
  int i = 0;
  for (Transform* t : gameObject().transform().children()) {
    GameObject& child = t->gameObject();
    if (!child.activeSelf()) continue;
    auto* rt = child.GetComponent<RectTransform>();
    if (!rt) continue;
    const int col = i % cols, row = i / cols;
    rt->DriveLayout({0, 1}, {0, 1}, {0, 1},
                    {padding.x + float(col) * (cellSize.x + spacing.x), -padding.y - float(row) * (cellSize.y + spacing.y)},
                    cellSize);
    ++i;
  }
}

}  // namespace eng
