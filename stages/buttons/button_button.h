#pragma once
// One entry of the button-set picker: a tile tinted with the set's colour showing its icon sheet; a
// click applies the set to the current base.
#include "engine/core/component.h"

struct ControllerData;

namespace eng {
class UiImage;
}

namespace buttons {

class ButtonStage;

class ButtonButton : public eng::Cloneable<ButtonButton> {
 public:
  eng::UiImage* bg = nullptr;    // tinted with the set's colour (template setting; copies find their own)
  eng::UiImage* icon = nullptr;  // shows the set's icon sheet
  int id = 0;                    // index of the set in the stage's list
  ButtonStage* stage = nullptr;  // the stage that made this entry

  // Binds this entry to set i of `owner`: the tile takes the set's colour and its icon sheet.
  void Init(int i, ButtonStage* owner, const ControllerData& data);
  // Applies this entry's set (wired to the entry's click); any set, any number of times.
  void Clicked();
};

}  // namespace buttons
