#pragma once
// Moves an element back and forth along X and/or Y by a curve, one cycle every `timeToComplete`
// seconds: the offset is `xAmount` / `yAmount` times the curve's value at the fraction of the cycle.
// Works in the element's local position, so it follows its parent (and the screen) wherever they go.
// Note the rule for X: with `x` off the element stands at its start X plus `xAmount` (taken once at
// the start); Y is left alone while `y` is off.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "ui/curve.h"

namespace screens {

class CurveAnimator : public eng::Cloneable<CurveAnimator> {
 public:
  Curve curve;                           // offset factor over one cycle, read at 0 … 1
  float timeToComplete = 1.0f;           // seconds per cycle
  bool x = false, y = false;             // which coordinates follow the curve
  float xAmount = 0.0f, yAmount = 0.0f;  // offset at curve value 1, local units

  glm::vec3 startXPosition{0.0f};  // the local position at the start (all three coordinates)
  float targetXPosition = 0.0f, targetYPosition = 0.0f;
  float time = 0.0f;  // seconds into the current cycle

  // Puts the element's interface rectangle at `anchoredPosition` and takes the start and the targets
  // again from there; the cycle goes on from where it is. Needs a RectTransform on the object.
  void SetPosition(glm::vec2 anchoredPosition);

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void TakeStart();
};

}  // namespace screens
