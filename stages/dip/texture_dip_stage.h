#pragma once
// TextureDipStage: the pattern dip in the stage list. Begin shows the bowl and the object carrying the
// SimpleDipper (whose start-up shows the pattern picker), then announces TextureLiquid; Done hides all.
#include "engine/core/component.h"
#include "game/game_types.h"

namespace dip {

class TextureDipStage : public eng::Component, public game::IGameStage {
 public:
  eng::GameObject* bowl = nullptr;
  eng::GameObject* textureController = nullptr;  // carries the SimpleDipper
  eng::GameObject* canvas = nullptr;

  void Begin() override;
  void Done() override;
};

}  // namespace dip
