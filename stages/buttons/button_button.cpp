#include "stages/buttons/button_button.h"

#include "content/controller_data.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_image.h"
#include "stages/buttons/button_stage.h"

namespace buttons {

void ButtonButton::Init(int i, ButtonStage* owner, const ControllerData& data) {
  id = i;
  stage = owner;
  // A copy made from the template still points at the template's images: use the copy's own, the tile
  // on the entry itself and the deepest image below it (the icon sits on a card) for the icon.
  if (auto* own = gameObject().GetComponent<eng::UiImage>()) bg = own;
  for (eng::GameObject* o = &gameObject(); !o->children().empty();) {
    o = o->children().front();
    if (auto* image = o->GetComponent<eng::UiImage>()) icon = image;
  }
  if (bg) bg->color = data.color;
  if (icon && owner) icon->sprite = {.texture = owner->IconTexture(i), .rect = {}};
}

void ButtonButton::Clicked() {
  if (stage) stage->SelectButton(id);
}

}  // namespace buttons
