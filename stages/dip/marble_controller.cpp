/*
 * Puts a chosen colour on the sphere brush of the current slot; the index form only checks the
 * palette and hands over to the colour form.
 */
#include "stages/dip/marble_controller.h"

#include <string>

#include "engine/core/log.h"
#include "engine/paint/paint_brushes.h"

namespace dip {

void MarbleController::SelectColor(int i) {
  if (i < 0 || size_t(i) >= colors.size()) {
    eng::LogError("dip", "marble colour " + std::to_string(i) + " is not in the palette of " + std::to_string(colors.size()));
    return;
  }
  SelectColor(colors[size_t(i)]);
}

void MarbleController::SelectColor(const glm::vec4& color) {
  eng::SphereBrush* slots[3] = {firstColor, secondColor, thirdColor};
  // An unwired brush is skipped silently too, and dipCount is left as it was.
  if (dipCount < 0 || dipCount > 2 || !slots[dipCount]) return;
  slots[dipCount]->color = color;
}

}  // namespace dip
