#pragma once
// Keeps an element on the screen whatever its shape: each frame it shrinks the element uniformly (never
// grows it) so that its designed size, plus a margin on each side, fits the share of the canvas it may
// take; and it tells its owner whether the screen stands upright, so the owner can arrange the element
// differently for portrait and landscape.
#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace eng {

class ScreenFit : public Cloneable<ScreenFit> {
 public:
  float margin = 12.0f;        // canvas units kept free on every side
  glm::vec2 room{1.0f, 1.0f};  // share of the canvas's width and height the element may take
  glm::vec2 reserve{0.0f};     // canvas units of that share kept for other elements (the HUD's column)
  // Called before the first fit and whenever the screen turns between portrait and landscape.
  std::function<void(bool portrait)> onShape;
  // The size fitted, in canvas units; zero: the element's designed size now. An element whose size is
  // animated (a card that grows) fits its largest size, so the fit stays put while it grows.
  glm::vec2 fitSize{0.0f};
  // The element's scale is animated too (a clip scales a card as it opens and closes): the fit then
  // multiplies the scale the animation last set instead of replacing it.
  bool animatedScale = false;

  // Applies the fit now (it runs in every late update; tests and tools may call it between frames).
  void Fit();
  // The scale applied by the last fit.
  float fitScale() const { return scale_; }

 protected:
  // Fitted the moment it is shown too, so the first frame's presses meet the fitted layout.
  void OnEnable() override { Fit(); }
  void OnLateUpdate() override { Fit(); }

 private:
  int portrait_ = -1;  // -1 until the first fit
  float scale_ = 1.0f;
  // With animatedScale: the animation's scale, and the scale last written (a different scale found on
  // the element is the animation's).
  glm::vec2 animated_{1.0f};
  glm::vec3 written_{0.0f};
};

}  // namespace eng
