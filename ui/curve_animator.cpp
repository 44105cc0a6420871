/*
 * Moves an element by a curve, working each frame from a stored start position and not from the
 * last frame's, so rounding errors do not add up.
 */
#include "ui/curve_animator.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace screens {

void CurveAnimator::TakeStart() {
  startXPosition = transform().localPosition();
  targetXPosition = startXPosition.x + xAmount;
  targetYPosition = startXPosition.y + yAmount;
}

void CurveAnimator::OnStart() { TakeStart(); }

void CurveAnimator::OnUpdate() {
  time += float(scene().time().deltaTime);
  const float k = curve(time / timeToComplete);
  if (x) targetXPosition = startXPosition.x + xAmount * k;
  if (y) targetYPosition = startXPosition.y + yAmount * k;
  const glm::vec3 local = transform().localPosition();
  // Z, and Y while it is off, are read back from the transform, so other code may move them.
  transform().SetLocalPosition({targetXPosition, y ? targetYPosition : local.y, local.z});
  if (timeToComplete <= time) time = 0.0f;
}

void CurveAnimator::SetPosition(glm::vec2 anchoredPosition) {
  auto* rect = gameObject().GetComponent<eng::RectTransform>();
  if (!rect) {
    eng::LogError("ui", "CurveAnimator.SetPosition on '" + gameObject().Path() + "', which has no interface rectangle");
    return;
  }
  rect->SetAnchoredPosition(anchoredPosition);
  // Taken after the move; otherwise the next update would pull the element back to its old start.
  TakeStart();
}

}  // namespace screens
