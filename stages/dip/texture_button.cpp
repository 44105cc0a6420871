#include "stages/dip/texture_button.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_image.h"
#include "stages/dip/simple_dipper.h"

namespace dip {

void TextureButton::Init(int i, SimpleDipper* dipper, std::shared_ptr<eng::Texture> texture) {
  mainDipper = dipper;
  id = i;
  // A copy made from the template still points at the template's image: use the copy's own.
  eng::RawImage* image = gameObject().GetComponentInChildren<eng::RawImage>();
  if (image) tex = image;
  if (tex) tex->texture = std::move(texture);
}

void TextureButton::Clicked() {
  if (mainDipper) mainDipper->SelectTexture(id);
}

}  // namespace dip
