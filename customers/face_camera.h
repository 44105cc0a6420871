#pragma once
// Shows what a hand holds to the camera: every frame it turns its object (a customer's hand anchor) so
// that its +y, the face of a controller held in it, looks at the main camera, tilted back a little as if
// resting in the customer's hands, with its +z (the controller's top edge) upwards. The object stays
// where the hand puts it. Under a customer drawn as a mirror image it mirrors itself back, so what it
// holds reads the right way round.
#include "engine/core/component.h"

namespace customers {

class FaceCamera : public eng::Cloneable<FaceCamera> {
 public:
  float tiltBack = 25.0f;  // degrees the face leans from the camera towards the sky

  // Turns the object now (the late update does it every frame).
  void Face();

 protected:
  void OnLateUpdate() override { Face(); }
};

}  // namespace customers
