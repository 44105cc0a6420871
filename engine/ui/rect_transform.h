#pragma once
// Layout of an interface element: anchors into the parent's rectangle, a pivot, an anchored position
// and a size. The element's Transform is kept at its pivot point: under a canvas the world position
// is the pivot on the screen in pixels, so moving the transform (a tween, a script) moves the element
// on screen, and the next layout reads that move back as a new anchored position.
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/ui/ui_part.h"

namespace eng {

// An axis-aligned rectangle; min is the bottom-left corner.
struct UiRect {
  glm::vec2 min{0.0f}, max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  // Half-open on the top and right edges, so neighbouring rectangles never both contain a point.
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
};

// Starting layout; zero-initialised fields mean a centred 100 × 100 element.
struct RectDesc {
  glm::vec2 anchorMin{0.5f, 0.5f};      // fraction of the parent's rectangle, (0,0) = bottom-left
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};          // fraction of the own rectangle
  glm::vec2 anchoredPosition{0.0f};     // pivot relative to the anchors' reference point, parent units
  glm::vec2 sizeDelta{100.0f, 100.0f};  // size beyond the anchors' span (the size for point anchors)
};

class RectTransform : public Cloneable<RectTransform, UiPart> {
 public:
  RectTransform() = default;
  explicit RectTransform(const RectDesc& d)
      : anchorMin_(d.anchorMin), anchorMax_(d.anchorMax), pivot_(d.pivot), anchoredPosition_(d.anchoredPosition),
        sizeDelta_(d.sizeDelta) {}
  UiPartKind uiKind() const override { return UiPartKind::Rect; }

  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 sizeDelta() const { return sizeDelta_; }
  // Current anchored position, including moves made to the transform since the last layout.
  glm::vec2 anchoredPosition() const;

  // Each setter re-lays the element out at once against its parent's last layout.
  void SetAnchors(glm::vec2 min, glm::vec2 max);
  void SetPivot(glm::vec2 pivot);
  void SetAnchoredPosition(glm::vec2 p);
  void SetSizeDelta(glm::vec2 d);
  // Sets the rectangle's width / height in parent units, whatever the anchors (sizeDelta adapts).
  void SetWidth(float w);
  void SetHeight(float h);
  void SetSize(glm::vec2 size);

  // The rectangle in the element's own units relative to its pivot, as of the last layout.
  const UiRect& rect() const { return rect_; }
  glm::vec2 size() const { return rect_.size(); }
  // The rectangle on the screen in pixels (origin bottom-left): pivot at the world position, sides
  // scaled by the world scale. Rotation is not applied; interface quads are axis-aligned.
  UiRect ScreenRect() const;
  // Lays the element out inside `parentRect` (the parent's rect(), in the parent's units).
  void Apply(const UiRect& parentRect);
  // Lays the element out against its parent's last layout (a parent without a rect counts as an
  // empty rectangle at its origin).
  virtual void Relayout();
  bool laidOut() const { return laidOut_; }
  // Sets every layout input at once without laying out (a layout component drives this element and
  // the interface pass lays it out next).
  void DriveLayout(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 anchoredPosition,
                   glm::vec2 sizeDelta);

 protected:
  friend class UiSystem;
  // Reads a move of the transform made since the last layout back into the anchored position.
  void PullTransform();

  glm::vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f};
  glm::vec2 anchoredPosition_{0.0f};
  glm::vec2 sizeDelta_{100.0f};
  UiRect rect_;
  UiRect parentRect_;          // what the last layout was made against
  glm::vec2 anchorRef_{0.0f};  // the anchors' reference point in parent units, as of the last layout
  glm::vec2 lastLocal_{0.0f};  // the local position the last layout wrote
  bool laidOut_ = false;
};

}  // namespace eng
