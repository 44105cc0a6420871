#include "stages/buttons/button_button.h"

#include <vector>

#include "content/controller_data.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_image.h"
#include "stages/buttons/button_stage.h"

namespace buttons {

void ButtonButton::Init(int i, ButtonStage* owner, const ControllerData& data) {
  id = i;
  stage = owner;
  // A copy made from the template still points at the template's images: use the copy's own. The entry's
  // image is the frame, the first image below it the tile in the set's colour, and the deepest the icon
  // sheet on the tile (white glyphs on the button colour, as the base shows them). An entry with a
  // single image is its own tile.
  frame = gameObject().GetComponent<eng::UiImage>();
  std::vector<eng::UiImage*> below;  // images down the first-child line, outermost first
  for (eng::GameObject* o = &gameObject(); !o->children().empty();) {
    o = o->children().front();
    if (auto* image = o->GetComponent<eng::UiImage>()) below.push_back(image);
  }
  bg = below.size() >= 2 ? below.front() : frame;
  icon = below.empty() ? nullptr : below.back();
  if (bg) bg->color = data.color;
  SetChosen(false);
  if (icon && owner) icon->sprite = {.texture = owner->IconTexture(i), .rect = {}};
}

void ButtonButton::Clicked() {
  if (stage) stage->SelectButton(id);
}

void ButtonButton::SetChosen(bool chosen) {
  chosen_ = chosen;
  if (frame && frame != bg) frame->color = chosen ? chosenColor : frameColor;
}

}  // namespace buttons
