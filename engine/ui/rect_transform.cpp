/*
 * Computes an element's rectangle from its parent's rectangle, anchors, pivot and size, and writes
 * the pivot's place into the Transform. Apply does the computing; the setters store a new input
 * and end in Relayout, which calls Apply with the parent's current rectangle. Code elsewhere may
 * move the Transform, so lastLocal_ remembers what the layout wrote, and a difference from it
 * counts as a new anchored position.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace eng {

glm::vec2 RectTransform::anchoredPosition() const {
  if (laidOut_) {
    const glm::vec3& local = transform().localPosition();
    // With the reference at x 50 and 60 written last, a transform now at 75 gives an anchored x of
    // 25.
    if (local.x != lastLocal_.x || local.y != lastLocal_.y) return glm::vec2(local) - anchorRef_;
  }
  return anchoredPosition_;
}

void RectTransform::PullTransform() { anchoredPosition_ = anchoredPosition(); }

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
  PullTransform();
  anchorMin_ = min;
  anchorMax_ = max;
  Relayout();
}

void RectTransform::SetPivot(glm::vec2 pivot) {
  PullTransform();
  pivot_ = pivot;
  Relayout();
}

void RectTransform::SetAnchoredPosition(glm::vec2 p) {
  anchoredPosition_ = p;
  // The position set wins over any move of the transform since the last layout.
  if (laidOut_) lastLocal_ = glm::vec2(transform().localPosition());
  Relayout();
}

void RectTransform::SetSizeDelta(glm::vec2 d) {
  PullTransform();
  sizeDelta_ = d;
  Relayout();
}

void RectTransform::DriveLayout(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 anchoredPosition,
                                glm::vec2 sizeDelta) {
  anchorMin_ = anchorMin;
  anchorMax_ = anchorMax;
  pivot_ = pivot;
  anchoredPosition_ = anchoredPosition;
  sizeDelta_ = sizeDelta;
  // The transform may have moved since the last layout; the drive wins, so forget that move.
  if (laidOut_) lastLocal_ = glm::vec2(transform().localPosition());
}

void RectTransform::SetWidth(float w) {
  const float span = (anchorMax_.x - anchorMin_.x) * parentRect_.size().x;
  // Anchors 0 to 1 on a parent 200 wide span 200, so a width of 150 stores a delta of -50.
  SetSizeDelta({w - span, sizeDelta_.y});
}

void RectTransform::SetHeight(float h) {
  const float span = (anchorMax_.y - anchorMin_.y) * parentRect_.size().y;
  SetSizeDelta({sizeDelta_.x, h - span});
}

void RectTransform::SetSize(glm::vec2 size) {
  const glm::vec2 span = (anchorMax_ - anchorMin_) * parentRect_.size();
  SetSizeDelta(size - span);
}

UiRect RectTransform::ScreenRect() const {
  const glm::vec3 p = transform().position();
  const glm::vec3 s = transform().lossyScale();
  const glm::vec2 a = glm::vec2(p) + rect_.min * glm::vec2(s);
  const glm::vec2 b = glm::vec2(p) + rect_.max * glm::vec2(s);
  // A negative scale swaps the corners, so they are sorted again.
  return UiRect{glm::min(a, b), glm::max(a, b)};
}

void RectTransform::Apply(const UiRect& parentRect) {
  // Must run before anchorRef_ is replaced below, as an outside move is measured from the old
  // reference.
  PullTransform();
  parentRect_ = parentRect;
  const glm::vec2 psize = parentRect.size();
  const glm::vec2 lo = parentRect.min + anchorMin_ * psize;
  const glm::vec2 hi = parentRect.min + anchorMax_ * psize;
  const glm::vec2 size = hi - lo + sizeDelta_;
  // Parent x from -100 to 100, anchors 0 to 1, delta -20 and pivot 0.5 give a size of 180 and a
  // rectangle from -90 to 90.
  rect_ = UiRect{-pivot_ * size, (glm::vec2(1.0f) - pivot_) * size};
  anchorRef_ = lo + (hi - lo) * pivot_;
  const glm::vec2 want = anchorRef_ + anchoredPosition_;
  const glm::vec3& local = transform().localPosition();
  if (local.x != want.x || local.y != want.y) transform().SetLocalPosition({want.x, want.y, local.z});
  lastLocal_ = want;
  laidOut_ = true;
}

void RectTransform::Relayout() {
  UiRect parentRect;
  if (GameObject* parent = gameObject().parent()) {
    if (auto* prt = parent->GetComponent<RectTransform>()) parentRect = prt->rect();
  }
  Apply(parentRect);
}

}  // namespace eng
