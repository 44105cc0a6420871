#pragma once
// Common base of the interface components, so the interface pass sorts an object's components with
// one cast and a switch instead of one cast per widget type.
#include "engine/core/component.h"

namespace eng {

enum class UiPartKind { Rect, Graphic, Group, Selectable, Other };

class UiPart : public Component {
 public:
  // Which role the interface pass gives this component.
  virtual UiPartKind uiKind() const = 0;
};

}  // namespace eng
