/*
 * Turns game states and platforms into fixed texts. Neither switch has a default, so a compiler
 * that warns about unhandled enumerators can point out a newly added one; a value outside the
 * enumeration ends at "Unknown".
 */
#include "game/game_types.h"

namespace game {

const char* GameStateName(GameState s) {
  switch (s) {
    case GameState::SelectCharacter: return "SelectCharacter";
    case GameState::CleanController: return "CleanController";
    case GameState::DipColors: return "DipColors";
    case GameState::TextureLiquid: return "TextureLiquid";
    case GameState::SprayController: return "SprayController";
    case GameState::StickerController: return "StickerController";
    case GameState::Buttons: return "Buttons";
    case GameState::Neutral: return "Neutral";
  }
  return "Unknown";
}

const char* PlatformName(Platform p) {
  switch (p) {
    case Platform::Amazon: return "Amazon";
    case Platform::Googleplay: return "Googleplay";
    case Platform::iOS: return "iOS";
  }
  return "Unknown";
}

}  // namespace game
