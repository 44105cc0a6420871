#include "stages/stickers/stamp_painter.h"

#include <algorithm>
#include <array>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paintable_texture.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/camera.h"

namespace stickers {
namespace {

constexpr float kReferenceScreenHeight = 720.0f;

bool AnyTouchBegan(const eng::Input& in) {
  for (const eng::Touch& t : in.touches())
    if (t.phase == eng::TouchPhase::Began) return true;
  return false;
}

}  // namespace

void StampPainter::OnCreate() {
  // Made once and kept registered for the component's life, in this order; they hold no fingers while
  // the stamp is disabled.
  eng::GestureHost& host = scene().gestures();
  rotate_ = std::make_unique<eng::RotateGesture>();
  scale_ = std::make_unique<eng::ScaleGesture>();
  pan_ = std::make_unique<eng::PanGesture>(eng::GestureDesc{.minTouches = 1});
  rotate_->SetStateUpdateHandler([this](eng::Gesture& g) { OnTwist(g); });
  scale_->SetStateUpdateHandler([this](eng::Gesture& g) { OnPinch(g); });
  pan_->SetStateUpdateHandler([this](eng::Gesture& g) { OnPan(g); });
  host.Add(*rotate_);
  host.Add(*scale_);
  host.Add(*pan_);
  host.AllowTogether(*pan_, *scale_);
  host.AllowTogether(*pan_, *rotate_);
  host.AllowTogether(*scale_, *rotate_);
  SetGesturesEnabled(false);
}

void StampPainter::SetGesturesEnabled(bool on) {
  for (eng::Gesture* g : {static_cast<eng::Gesture*>(rotate_.get()), static_cast<eng::Gesture*>(scale_.get()),
                          static_cast<eng::Gesture*>(pan_.get())}) {
    if (g) g->SetEnabled(on);
  }
}

void StampPainter::OnEnable() {
  SetGesturesEnabled(true);
  hint_ = pinchLoop ? pinchLoop->handle() : eng::ObjectHandle{};
  ShowHint();
  ResetPos();
}

void StampPainter::ShowHint() {
  if (!pinchLoop) return;
  pinchLoop->SetActive(true);
  hintFrame_ = scene().time().frameCount;
}

void StampPainter::OnDisable() {
  SetGesturesEnabled(false);
  // Through the handle: when the whole scene is torn down the hint may already be gone.
  if (eng::GameObject* hint = scene().Get(hint_)) hint->SetActive(false);
}

void StampPainter::ResetPos() {
  if (!paintPoint) return;
  paintPoint->SetLocalPosition(resetPlace);
  if (!keepOut.empty()) Clamp();
}

void StampPainter::OnPan(eng::Gesture& g) {
  if (!isActiveAndEnabled() || !paintPoint) return;
  const glm::vec2 d = static_cast<eng::PanGesture&>(g).deltaPosition();
  // The ratio is for a 720-pixel-high screen, so a drag keeps up with the finger on any screen.
  float screenScale = 1.0f;
  if (const eng::Camera* cam = eng::Camera::Main(scene()); cam && cam->screenSize().y > 0)
    screenScale = float(cam->screenSize().y) / kReferenceScreenHeight;
  const glm::vec2 ppu = pixelsPerUnit * screenScale;
  // Kept out of a covered part, the point follows where the finger would have taken it, so a drag
  // across the part takes the sticker over to its other side.
  glm::vec3 p = FollowedPoint();
  if (ppu.y > 0.0f) p.x += d.y / ppu.y;  // up the screen: away from the player, world +X
  if (ppu.x > 0.0f) p.z -= d.x / ppu.x;  // to the right: world −Z
  paintPoint->SetPosition(p);
  Clamp();
}

glm::vec3 StampPainter::FollowedPoint() const {
  const glm::vec3 now = paintPoint->position();
  return !keepOut.empty() && glm::length(now - placed_) < 1e-6f ? followed_ : now;
}

void StampPainter::OnPinch(eng::Gesture& g) {
  if (!isActiveAndEnabled() || !decal || g.state() != eng::GestureState::Executing) return;
  decal->scale *= static_cast<eng::ScaleGesture&>(g).deltaScale();
}

void StampPainter::OnTwist(eng::Gesture& g) {
  if (!isActiveAndEnabled() || g.state() != eng::GestureState::Executing) return;
  rot.y += static_cast<eng::RotateGesture&>(g).deltaRotation() * kTwistDegreesPerRadian;
}

void StampPainter::Clamp() {
  if (!paintPoint) return;
  glm::vec3 p = paintPoint->position();
  if (p.x > corner1.x) p.x = corner1.x;
  if (p.z > corner1.y) p.z = corner1.y;
  // The smallest corner comes last, so it wins when the corners are crossed.
  if (p.x < corner2.x) p.x = corner2.x;
  if (p.z < corner2.y) p.z = corner2.y;
  followed_ = p;
  KeepOut(p);
  placed_ = p;
  paintPoint->SetPosition(p);
}

void StampPainter::KeepOut(glm::vec3& p) {
  const float margin = decal ? 0.5f * std::max(std::abs(decal->scale.x), std::abs(decal->scale.y)) : 0.0f;
  for (const glm::vec4& r : keepOut) {
    const glm::vec4 w{r.x - margin, r.y - margin, r.z + margin, r.w + margin};
    if (p.x <= w.x || p.x >= w.z || p.z <= w.y || p.z >= w.w) continue;
    // Out by the nearest side whose edge is in the aim rectangle and over the shell, so the
    // sticker still shows; failing that, the nearest side in the rectangle, then the nearest.
    std::array<glm::vec3, 4> ways{glm::vec3{w.x, p.y, p.z}, glm::vec3{w.z, p.y, p.z}, glm::vec3{p.x, p.y, w.y},
                                  glm::vec3{p.x, p.y, w.w}};
    std::sort(ways.begin(), ways.end(),
              [&p](const glm::vec3& a, const glm::vec3& b) { return glm::length(a - p) < glm::length(b - p); });
    auto inside = [this](const glm::vec3& q) {
      return q.x <= corner1.x && q.x >= corner2.x && q.z <= corner1.y && q.z >= corner2.y;
    };
    const glm::vec3* best = nullptr;
    for (const glm::vec3& q : ways)
      if (inside(q) && PaintsThere(q)) {
        best = &q;
        break;
      }
    for (const glm::vec3& q : ways)
      if (!best && inside(q)) best = &q;
    p = best ? *best : ways[0];
  }
}

bool StampPainter::PaintsThere(glm::vec3 p) {
  const auto hit = eng::Physics::Raycast(scene(), p, {0.0f, -1.0f, 0.0f});
  if (!hit || !hit->gameObject || !decal) return false;
  const auto* target = hit->gameObject->GetComponent<eng::PaintableTexture>();
  return target && std::find(decal->targets.begin(), decal->targets.end(), target) != decal->targets.end();
}

void StampPainter::OnUpdate() { StampStep(); }

void StampPainter::StampStep() {
  if (paintPoint && decal) {
    const auto hit = eng::Physics::Raycast(scene(), paintPoint->position(), {0.0f, -1.0f, 0.0f});
    if (hit) {
      const eng::StampMode mode = paint ? eng::StampMode::Commit : eng::StampMode::Preview;
      decal->FireAt(hit->point, eng::EulerToQuat(rot), mode, 1.0f);
      paint = false;
    }
  }
  const eng::Input& in = scene().input();
  const bool pressed = in.GetMouseButtonDown(0) || AnyTouchBegan(in);
  if (pinchLoop && pressed && hintFrame_ != scene().time().frameCount) pinchLoop->SetActive(false);
}

}  // namespace stickers
