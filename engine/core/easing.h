#pragma once
// Easing curves for tweens: map linear progress t in [0, 1] to eased progress.
namespace eng {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,  // the default
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  OutBounce,
};

float Evaluate(Ease ease, float t);

}  // namespace eng
