/*
 * Chooses how many pixels one canvas unit covers and fits the root rectangle and transform to the
 * screen. Relayout takes the screen size and dpi from the UiSystem and hands them to Fit, which
 * asks ComputeScale for the scale and derives the rest from it. Enabling and disabling the canvas
 * registers and unregisters it there; without a UiSystem in the scene these three steps do
 * nothing.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_system.h"

namespace eng {

float Canvas::ComputeScale(glm::vec2 screen, float dpi) const {
  float s = 1.0f;
  switch (desc.scaleMode) {
    case CanvasScaleMode::ConstantPixelSize: s = desc.scaleFactor; break;
    case CanvasScaleMode::ScaleWithScreenSize: {
      const glm::vec2 ref = desc.referenceResolution;
      if (ref.x <= 0.0f || ref.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) break;
      // Blend in log space so that a screen twice as wide and half as tall comes out at scale 1 with
      // match 0.5, whichever way round the device is held.
      const float m = std::clamp(desc.matchWidthOrHeight, 0.0f, 1.0f);
      const float lw = std::log2(screen.x / ref.x);
      const float lh = std::log2(screen.y / ref.y);
      // With match 0.5, a 2160x1920 screen against a 1080x1920 reference gives lw = 1 and lh = 0,
      // so s = 2^0.5, about 1.41.
      s = std::exp2(lw + (lh - lw) * m);
      break;
    }
    case CanvasScaleMode::ConstantPhysicalSize:
      if (desc.referenceDpi > 0.0f && dpi > 0.0f) s = dpi / desc.referenceDpi;
      break;
  }
  // Fit divides by this, so zero, negative or non-finite scales fall back to 1.
  return s > 0.0f && std::isfinite(s) ? s : 1.0f;
}

void Canvas::Fit(glm::vec2 screen, float dpi) {
  scale_ = ComputeScale(screen, dpi);
  const glm::vec2 size = screen / scale_;
  rect_ = UiRect{-size * 0.5f, size * 0.5f};
  parentRect_ = rect_;
  anchorRef_ = glm::vec2(0.0f);
  anchoredPosition_ = glm::vec2(0.0f);
  Transform& t = transform();
  const glm::vec3 want(screen.x * 0.5f, screen.y * 0.5f, 0.0f);
  if (t.position() != want) t.SetPosition(want);
  if (t.localScale() != glm::vec3(scale_, scale_, 1.0f)) t.SetLocalScale({scale_, scale_, 1.0f});
  lastLocal_ = glm::vec2(t.localPosition());
  laidOut_ = true;
}

void Canvas::Relayout() {
  if (auto* ui = scene().GetService<UiSystem>()) Fit(glm::vec2(ui->screenSize()), ui->dpi());
}

void Canvas::OnEnable() {
  if (auto* ui = scene().GetService<UiSystem>()) ui->RegisterCanvas(*this);
}

void Canvas::OnDisable() {
  if (auto* ui = scene().GetService<UiSystem>()) ui->UnregisterCanvas(*this);
}

}  // namespace eng
