#pragma once
// Pulses an image's colour between two colours, one cycle every `timeToComplete` seconds, by a curve
// over the cycle (0 gives `first`, 1 gives `second`; values outside are held at the ends, never
// extrapolated). After each cycle one frame keeps the last colour, then the next cycle starts.
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "ui/curve.h"

namespace eng {
class Graphic;
}

namespace screens {

class ColorLerp : public eng::Cloneable<ColorLerp> {
 public:
  glm::vec4 first{1.0f};
  glm::vec4 second{1.0f};
  Curve curve;                    // blend over one cycle, read at 0 … 1
  float timeToComplete = 1.0f;    // seconds per cycle
  eng::Graphic* image = nullptr;  // the image (or any graphic) whose colour is set; null: nothing is set
  float time = 0.0f;              // seconds into the current cycle

 protected:
  void OnUpdate() override;
};

}  // namespace screens
