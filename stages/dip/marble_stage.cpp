/*
 * Switches the colour dip's objects on and off, skipping any left unwired; DipColors is announced
 * last, once the bowl and tool are active.
 */
#include "stages/dip/marble_stage.h"

#include "engine/core/game_object.h"
#include "game/game_manager.h"

namespace dip {

void MarbleStage::Begin() {
  if (bowl) bowl->SetActive(true);
  if (marbleController) marbleController->SetActive(true);
  game::GameManager::ChangeState(game::GameState::DipColors);
}

void MarbleStage::Done() {
  if (bowl) bowl->SetActive(false);
  if (marbleController) marbleController->SetActive(false);
  if (canvas) canvas->SetActive(false);
}

}  // namespace dip
