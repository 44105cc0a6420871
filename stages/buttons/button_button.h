#pragma once
// One entry of the button-set picker: a tile tinted with the set's colour showing its icon sheet; a
// click applies the set to the current base.
#include <glm/vec4.hpp>

#include "engine/core/component.h"

struct ControllerData;

namespace eng {
class UiImage;
}

namespace buttons {

class ButtonStage;

class ButtonButton : public eng::Cloneable<ButtonButton> {
 public:
  eng::UiImage* bg = nullptr;     // tinted with the set's colour (template setting; copies find their own)
  eng::UiImage* icon = nullptr;   // shows the set's icon sheet
  eng::UiImage* frame = nullptr;  // the entry's own image, around the tile: shows whether it is chosen
  glm::vec4 frameColor{1.0f};     // the frame of an entry not chosen
  glm::vec4 chosenColor{0.18f, 0.2f, 0.26f, 1.0f};  // the frame of the chosen entry
  int id = 0;                                       // index of the set in the stage's list
  ButtonStage* stage = nullptr;                     // the stage that made this entry

  // Binds this entry to set i of `owner`: the tile takes the set's colour and its icon sheet.
  void Init(int i, ButtonStage* owner, const ControllerData& data);
  // Applies this entry's set (wired to the entry's click); any set, any number of times.
  void Clicked();
  // Marks this entry as the set on the base (or not).
  void SetChosen(bool chosen);
  bool chosen() const { return chosen_; }

 private:
  bool chosen_ = false;
};

}  // namespace buttons
