#include "stages/stickers/sticker_button.h"

#include "engine/core/game_object.h"
#include "stages/stickers/sticker_stage.h"

namespace stickers {

void StickerButton::Init(int i, StickerStage* owner, const eng::Sprite& sprite) {
  id = i;
  stage = owner;
  // A copy made from the template still points at the template's image: use the copy's own, the
  // deepest image below the entry (the sticker sits on a tile).
  for (eng::GameObject* o = &gameObject(); !o->children().empty();) {
    o = o->children().front();
    if (auto* image = o->GetComponent<eng::UiImage>()) bg = image;
  }
  if (bg) bg->sprite = sprite;
}

void StickerButton::Clicked() {
  if (stage) stage->SelectSticker(id);
}

}  // namespace stickers
