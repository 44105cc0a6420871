#pragma once
// StampPainter: the sticker stamp. It holds the decal brush whose texture is the chosen sticker and an
// aim point above the controller. A one-finger drag (or the mouse) moves the aim point over a
// rectangle, a pinch (or the wheel) resizes the sticker, a twist (or a right drag, Q / E) turns it; all
// three may run at once. Every frame while enabled it looks straight down from the aim point and shows
// the sticker there as a preview, or paints it for good when a commit is pending.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/input/gestures.h"

namespace eng {
class DecalBrush;
class GameObject;
class Transform;
}  // namespace eng

namespace stickers {

class StampPainter : public eng::Component {
 public:
  // Degrees of sticker turn per radian of finger turn (the sign makes the sticker follow the fingers
  // as seen from above).
  static constexpr float kTwistDegreesPerRadian = -57.29578f;

  // --- scene settings ---
  eng::DecalBrush* decal = nullptr;      // the stamp brush; its texture is the current sticker
  eng::Transform* paintPoint = nullptr;  // the aim point; the drag moves it in world X and Z
  eng::GameObject* pinchLoop = nullptr;  // the gesture hint: shown on enabling, hidden at the next press
  glm::vec3 rot{0.0f, -1.0f, 0.0f};      // the stamp's Euler angles (degrees); the twist changes y
  glm::vec2 corner1{0.0f};               // aim rectangle, world (x, z): largest corner
  glm::vec2 corner2{0.0f};               // aim rectangle, world (x, z): smallest corner
  glm::vec3 resetPlace{0.0f};            // the aim point's local position after ResetPos
  // World (x, z) rectangles (min x, min z, max x, max z) that a part of the controller will cover
  // later (the tablet's screen of its base): the aim point is kept out of each, widened by half the
  // sticker's size, so no sticker ends up hidden. Set by the sticker stage for the current model.
  std::vector<glm::vec4> keepOut;
  // Screen pixels of drag per world unit of aim movement, on a screen 720 pixels high (taller screens
  // scale it): x for a sideways drag (world z), y for an up-down drag (world x).
  glm::vec2 pixelsPerUnit{200.0f, 200.0f};

  // --- run time ---
  bool paint = false;  // commit request: the next frame whose ray hits paints for good and clears it

  // Puts the aim point at its reset place (moved out of any keep-out rectangle); size and angle are
  // kept.
  void ResetPos();
  // Requests a commit (paint := true).
  void CommitPaint() { paint = true; }
  // Shows pinchLoop until the next press; a press in this same frame (a quick click that chose a
  // sticker) does not count.
  void ShowHint();
  // The stamp step: the ray down, then a preview or the commit. Runs every frame while enabled.
  void StampStep();

  // Valid after the component's first run.
  eng::PanGesture* panGesture() const { return pan_.get(); }
  eng::ScaleGesture* scaleGesture() const { return scale_.get(); }
  eng::RotateGesture* rotateGesture() const { return rotate_.get(); }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void OnPan(eng::Gesture& g);
  void OnPinch(eng::Gesture& g);
  void OnTwist(eng::Gesture& g);
  void Clamp();
  void KeepOut(glm::vec3& p);
  glm::vec3 FollowedPoint() const;
  bool PaintsThere(glm::vec3 p);
  void SetGesturesEnabled(bool on);

  // Where the last clamp put the aim point, and where the drag had taken it before the keep-out
  // moved it: the next drag goes on from there while the point has not been moved otherwise.
  glm::vec3 placed_{0.0f};
  glm::vec3 followed_{0.0f};
  eng::ObjectHandle hint_;  // pinchLoop as it was at enabling
  uint64_t hintFrame_ = 0;  // the frame ShowHint last ran
  std::unique_ptr<eng::RotateGesture> rotate_;
  std::unique_ptr<eng::ScaleGesture> scale_;
  std::unique_ptr<eng::PanGesture> pan_;
};

}  // namespace stickers
