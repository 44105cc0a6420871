#include "engine/ui/ui_tween.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/rect_transform.h"

namespace eng {

TweenRef TweenAnchoredPosition(Component* owner, RectTransform& rect, glm::vec2 to, float duration, bool snapping) {
  // Components are never removed from a live object, so `rect` lives exactly as long as the tween's
  // target object and the tween manager drops the tween with it.
  RectTransform* r = &rect;
  return rect.scene().tweens().Vec2(
      owner, rect.gameObject(), [r] { return r->anchoredPosition(); },
      [r, snapping](glm::vec2 p) { r->SetAnchoredPosition(snapping ? glm::vec2(std::round(p.x), std::round(p.y)) : p); },
      to, duration);
}

}  // namespace eng
