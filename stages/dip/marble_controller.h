#pragma once
// MarbleController: three colour slots, each a sphere brush, coloured from a palette. Nothing in the
// game advances its slot, so a choice always colours the first brush; it is kept for scene wiring.
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace eng {
class SphereBrush;
}

namespace dip {

class MarbleController : public eng::Component {
 public:
  int dipCount = 0;  // the slot the next colour goes to; 0 whenever the component is enabled
  eng::SphereBrush* firstColor = nullptr;
  eng::SphereBrush* secondColor = nullptr;
  eng::SphereBrush* thirdColor = nullptr;
  std::vector<glm::vec4> colors;

  // Colours the current slot with colors[i] (an index outside the palette changes nothing).
  void SelectColor(int i);
  // Colours the brush of slot dipCount; a slot other than 0..2 changes nothing.
  void SelectColor(const glm::vec4& color);
  // Kept for wiring; does nothing.
  void MoveDown() {}

 protected:
  void OnEnable() override { dipCount = 0; }
};

}  // namespace dip
