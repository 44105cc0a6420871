#pragma once
// Keeps an element on the screen whatever its shape: each frame it shrinks the element uniformly (never
// grows it) so that its designed size, plus a margin on each side, fits the share of the canvas it may
// take; and it tells its owner whether the screen stands upright, so the owner can arrange the element
// differently for portrait and landscape.
#include <functional>

#include <glm/vec2.hpp>

#include "engine/core/component.h"

namespace eng {

class ScreenFit : public Cloneable<ScreenFit> {
 public:
  float margin = 12.0f;        // canvas units kept free on every side
  glm::vec2 room{1.0f, 1.0f};  // share of the canvas's width and height the element may take
  // Called before the first fit and whenever the screen turns between portrait and landscape.
  std::function<void(bool portrait)> onShape;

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
};

}  // namespace eng
