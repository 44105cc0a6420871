#pragma once
// One entry of the sticker picker: shows its sticker; a click hands the choice to the stage.
#include "engine/core/component.h"
#include "engine/ui/ui_image.h"

namespace stickers {

class StickerStage;

class StickerButton : public eng::Cloneable<StickerButton> {
 public:
  eng::UiImage* bg = nullptr;     // shows the sticker (a copy finds its own: the deepest image below it)
  int id = 0;                     // index of the sticker in the stage's list
  StickerStage* stage = nullptr;  // the stage to report the choice to

  // Binds this entry to sticker i of `owner` and shows `sprite`.
  void Init(int i, StickerStage* owner, const eng::Sprite& sprite);
  // The entry's press: the stage's SelectSticker(id).
  void Clicked();
};

}  // namespace stickers
