#pragma once
// Group opacity: fades and blocks a whole subtree at once. Alpha multiplies down through nested
// groups; interactable and blocksRaycasts are and-ed down.
#include "engine/ui/ui_part.h"

namespace eng {

class CanvasGroup : public Cloneable<CanvasGroup, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Group; }

  float alpha = 1.0f;          // multiplies the alpha of everything drawn in the subtree
  bool interactable = true;    // false: controls in the subtree take no clicks or typing
  bool blocksRaycasts = true;  // false: the subtree is transparent to the pointer
};

}  // namespace eng
