#pragma once
// Gives the MeshRenderer on its object private copies of its materials, so changing them (colours,
// painted textures) touches no other renderer that shared them.
#include "engine/core/component.h"

namespace eng {

class MaterialCloner : public Cloneable<MaterialCloner> {
 public:
  // Clone at the object's first start (scene setting); otherwise game code calls Activate.
  bool activateOnStart = false;

  // Makes every slot of the renderer its own copy (a slot already owned stays as it is). False (logged)
  // without a MeshRenderer on the object.
  bool Activate();

 protected:
  void OnStart() override;
};

}  // namespace eng
