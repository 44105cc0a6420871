#pragma once
// The decoration-stage panel shown when cleaning is complete; each choice on it calls SelectStage with
// its stage's index.
#include "engine/core/component.h"

namespace game {

class StageSelector : public eng::Component {
 public:
  // Switches the game to stage i, then hides this panel.
  void SelectStage(int i);
};

}  // namespace game
