#pragma once
// Base of the controls the pointer can operate (buttons, input fields): an interactable flag and the
// visual state the interface system gives them each frame, shown by tinting the control's graphic.
#include <glm/vec4.hpp>

#include "engine/ui/ui_part.h"

namespace eng {

enum class SelectState { Normal, Highlighted, Pressed, Disabled };

// Colours multiplied into the control's own graphic for each state.
struct SelectTints {
  glm::vec4 normal{1.0f};
  glm::vec4 highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  glm::vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public UiPart {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Selectable; }

  bool interactable = true;  // false: no clicks, no focus; drawn with the disabled tint
  SelectTints tints;

  SelectState state() const { return state_; }
  glm::vec4 tint() const;

 protected:
  friend class UiSystem;
  // The pointer pressed and released over this control (the interface phase, after hit-testing).
  virtual void OnClick() = 0;
  // The pointer went down over this control.
  virtual void OnPress() {}
  SelectState state_ = SelectState::Normal;
};

inline glm::vec4 Selectable::tint() const {
  switch (state_) {
    case SelectState::Highlighted: return tints.highlighted;
    case SelectState::Pressed: return tints.pressed;
    case SelectState::Disabled: return tints.disabled;
    case SelectState::Normal: break;
  }
  return tints.normal;
}

}  // namespace eng
