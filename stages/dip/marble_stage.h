#pragma once
// MarbleStage: the colour dip in the stage list. Begin shows the bowl and the object carrying the
// Dipper (whose start-up shows the colour buttons), then announces DipColors; Done hides all of it.
#include "engine/core/component.h"
#include "game/game_types.h"

namespace dip {

class MarbleStage : public eng::Component, public game::IGameStage {
 public:
  eng::GameObject* bowl = nullptr;
  eng::GameObject* marbleController = nullptr;  // carries the Dipper
  eng::GameObject* canvas = nullptr;            // the stage's screen

  void Begin() override;
  void Done() override;
};

}  // namespace dip
