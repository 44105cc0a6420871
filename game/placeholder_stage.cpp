/*
 * Shows or hides a screen and counts the calls; Begin activates the screen before broadcasting, so
 * listeners find it active.
 */
#include "game/placeholder_stage.h"

#include "engine/core/game_object.h"
#include "game/game_manager.h"

namespace game {

void PlaceholderStage::Begin() {
  ++begins;
  if (screen) screen->SetActive(true);
  if (broadcast) GameManager::ChangeState(*broadcast);
}

void PlaceholderStage::Done() {
  ++dones;
  if (screen) screen->SetActive(false);
}

}  // namespace game
