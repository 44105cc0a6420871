/*
 * Sets a graphic's colour each frame from the curve, then advances the cycle time.
 */
#include "ui/color_lerp.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/ui/graphic.h"

namespace screens {

void ColorLerp::OnUpdate() {
  // Tested before the division, so a zero timeToComplete never divides.
  if (time >= timeToComplete) {
    time = 0.0f;
    return;
  }
  const float k = std::clamp(curve(time / timeToComplete), 0.0f, 1.0f);
  if (image) image->color = first + (second - first) * k;
  time += float(scene().time().deltaTime);
}

}  // namespace screens
