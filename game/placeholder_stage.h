#pragma once
// A stand-in for a stage that is not built yet: Begin shows its screen and broadcasts its state (if it
// has one), Done hides the screen. It keeps the stage list whole so the game can start and switch.
#include <optional>

#include "engine/core/component.h"
#include "game/game_types.h"

namespace game {

class PlaceholderStage : public eng::Component, public IGameStage {
 public:
  eng::GameObject* screen = nullptr;     // shown while the stage runs
  std::optional<GameState> broadcast;    // state announced on Begin
  int begins = 0;
  int dones = 0;

  void Begin() override;
  void Done() override;
};

}  // namespace game
