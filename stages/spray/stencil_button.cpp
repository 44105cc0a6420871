/*
 * Fills one picker entry with a stencil's tinted layer pictures and reports its press to the spray
 * stage by the stored index.
 */
#include "stages/spray/stencil_button.h"

#include "content/decal_data.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_image.h"
#include "stages/spray/spray_stage.h"

namespace spray {

void StencilButton::TakeOwnImages() {
  // A copy made from the template still points at the template's images: use the copy's own.
  eng::GameObject* layers = gameObject().FindChild("Layers");
  if (!layers) return;
  std::vector<eng::RawImage*> own;
  layers->GetComponentsInChildren(own);
  // When the search finds nothing, the list already held is kept rather than emptied.
  if (!own.empty()) images = std::move(own);
}

void StencilButton::Init(int i, SprayStage* s, const DecalData& data) {
  stage = s;
  id = i;
  TakeOwnImages();
  for (size_t j = 0; j < images.size(); ++j) {
    eng::RawImage* image = images[j];
    if (!image) continue;
    // With four images and two layers, j = 0 and 1 show while 2 and 3 are hidden.
    const bool shown = j < data.decals.size();
    image->gameObject().SetActive(shown);
    if (!shown) continue;
    const Decal& layer = data.decals[j];
    image->texture = s ? s->LayerTexture(layer.texture.image) : nullptr;
    image->color = layer.color;
  }
}

void StencilButton::Clicked() {
  if (stage) stage->SelectDecal(id);
}

}  // namespace spray
