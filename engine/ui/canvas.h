#pragma once
// The root of one screen's interface. Its rectangle is the whole screen in canvas units; the scaler
// picks how many pixels one canvas unit is, so one layout serves portrait phones, landscape tablets and
// desktop windows. A canvas is its own rect: children anchor into it like into any element.
#include <glm/vec2.hpp>

#include "engine/ui/rect_transform.h"

namespace eng {

enum class CanvasScaleMode {
  ConstantPixelSize,     // one unit = scaleFactor pixels
  ScaleWithScreenSize,   // fits referenceResolution, blending width and height by matchWidthOrHeight
  ConstantPhysicalSize,  // one unit = one pixel at referenceDpi, so elements keep their size in inches
};

struct CanvasDesc {
  int sortOrder = 0;  // canvases draw in ascending order; the highest is hit first
  CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;                         // ConstantPixelSize
  glm::vec2 referenceResolution{1080.0f, 1920.0f};  // ScaleWithScreenSize
  float matchWidthOrHeight = 0.0f;                  // 0 = match width, 1 = match height
  float referenceDpi = 96.0f;                       // ConstantPhysicalSize
  // While shown, nothing below takes the pointer: lower canvases are not hit, and the game reads an
  // idle pointer (Input::HoldBackPointer). For pop-ups and pages that must be answered first.
  bool modal = false;
};

class Canvas : public Cloneable<Canvas, RectTransform> {
 public:
  Canvas() = default;
  explicit Canvas(const CanvasDesc& d) : desc(d) {}

  CanvasDesc desc;

  // Pixels per canvas unit for a screen of `screen` pixels at `dpi`.
  float ComputeScale(glm::vec2 screen, float dpi) const;
  // Pixels per canvas unit as of the last layout.
  float scale() const { return scale_; }
  // Fits the canvas to the screen: rectangle = screen / scale centred on the screen, transform at the
  // screen's centre with the scale as its local scale.
  void Fit(glm::vec2 screen, float dpi);
  // Refits to the interface system's current screen.
  void Relayout() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float scale_ = 1.0f;
};

}  // namespace eng
