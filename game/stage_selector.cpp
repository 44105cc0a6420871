/*
 * Passes the choice to GameManager, then hides its own object, even if the index was refused
 * there.
 */
#include "game/stage_selector.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/game_manager.h"

namespace game {

void StageSelector::SelectStage(int i) {
  ENG_ASSERT(GameManager::instance != nullptr, "StageSelector needs a GameManager in the scene");
  GameManager::instance->SelectStage(i);
  gameObject().SetActive(false);
}

}  // namespace game
