#pragma once
// One entry of the stencil picker: its layer images stacked show the stencil; clicking it chooses the
// stencil on the spray stage.
#include <vector>

#include "engine/core/component.h"

struct DecalData;

namespace eng {
class RawImage;
}

namespace spray {

class SprayStage;

class StencilButton : public eng::Cloneable<StencilButton> {
 public:
  // Template setting: the layer images, bottom first, under this entry's child "Layers". A copy made
  // from the template finds its own images there.
  std::vector<eng::RawImage*> images;
  int id = 0;                   // the stencil's index in its model's list
  SprayStage* stage = nullptr;  // the stage to tell

  // Binds this entry to stencil i: image j shows layer j (tinted with the layer's colour) while j is
  // below the layer count, and is hidden otherwise.
  void Init(int i, SprayStage* stage, const DecalData& data);
  // The entry's press: chooses the stencil.
  void Clicked();

 private:
  void TakeOwnImages();
};

}  // namespace spray
