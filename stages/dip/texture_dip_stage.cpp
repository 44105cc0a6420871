/*
 * Switches the pattern dip's objects on and off, skipping any left unwired; TextureLiquid is
 * announced last, once the bowl and tool are active.
 */
#include "stages/dip/texture_dip_stage.h"

#include "engine/core/game_object.h"
#include "game/game_manager.h"

namespace dip {

void TextureDipStage::Begin() {
  if (bowl) bowl->SetActive(true);
  if (textureController) textureController->SetActive(true);
  game::GameManager::ChangeState(game::GameState::TextureLiquid);
}

void TextureDipStage::Done() {
  if (bowl) bowl->SetActive(false);
  if (textureController) textureController->SetActive(false);
  if (canvas) canvas->SetActive(false);
}

}  // namespace dip
