/*
 * Scales an element down until it fits its share of the nearest canvas above it. Fit works in
 * canvas units and writes one factor for both axes to the Transform. A change of screen shape is
 * reported before the size is read, so whatever the callback rearranges counts in the same fit.
 */
#include "engine/ui/screen_fit.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace eng {

void ScreenFit::Fit() {
  const UiSystem* ui = scene().GetService<UiSystem>();
  auto* rect = gameObject().GetComponent<RectTransform>();
  if (!ui || !rect) return;
  const Canvas* canvas = nullptr;
  for (GameObject* o = gameObject().parent(); o && !canvas; o = o->parent()) canvas = o->GetComponent<Canvas>();
  if (!canvas) return;
  const glm::vec2 screen(ui->screenSize());
  if (screen.x <= 0.0f || screen.y <= 0.0f) return;
  const int portrait = screen.y > screen.x ? 1 : 0;
  if (portrait != portrait_) {
    portrait_ = portrait;
    if (onShape) onShape(portrait == 1);
  }
  const float unit = canvas->ComputeScale(screen, ui->dpi());
  if (unit <= 0.0f) return;
  // The designed size: an element with fixed anchors is as big as its size delta.
  const bool fixed = rect->anchorMin() == rect->anchorMax();
  const glm::vec2 designed = fixed ? rect->sizeDelta() : rect->size();
  const glm::vec2 size = fitSize.x > 0.0f && fitSize.y > 0.0f ? fitSize : designed;
  // A screen 1000 wide at 2 pixels per unit, with full room, no reserve and a margin of 12, leaves
  // 476; an element 560 wide then gets a scale of 0.85.
  const glm::vec2 space = screen / unit * room - reserve - glm::vec2(2.0f * margin);
  float s = 1.0f;
  if (size.x > 0.0f) s = std::min(s, space.x / size.x);
  if (size.y > 0.0f) s = std::min(s, space.y / size.y);
  // The floor keeps the scale positive even when reserve and margins use up the space.
  scale_ = std::max(s, 0.05f);
  if (!animatedScale) {
    transform().SetLocalScale({scale_, scale_, 1.0f});
    return;
  }
  const glm::vec3 now = transform().localScale();
  // Only a scale that differs from the one written last is the animation's; otherwise the fit
  // would multiply its own result again each frame.
  if (now != written_) animated_ = glm::vec2(now);
  written_ = glm::vec3(animated_ * scale_, now.z);
  transform().SetLocalScale(written_);
}

}  // namespace eng
