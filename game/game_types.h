#pragma once
// Shared game enumerations, the stage list and the stage interface.
#include <string_view>

namespace game {

// What the player is doing; broadcast through GameManager::ChangeState.
enum class GameState {
  SelectCharacter = 0,
  CleanController = 1,
  DipColors = 2,
  TextureLiquid = 3,
  SprayController = 4,
  StickerController = 5,
  Buttons = 6,
  Neutral = 7,
};

// The controller model a customer brings.
enum class Controller { XBox = 0, Playstation = 1, NintendoSwitch = 2 };
inline constexpr int kControllerCount = 3;

// The stage list, by index, as GameManager::SelectStage takes it; the workshop builds its stages in
// this order. The decoration stages sit at 2..5; which one the player gets is the selector's choice.
inline constexpr int kCharacterStage = 0;
inline constexpr int kCleanStage = 1;
inline constexpr int kColourDipStage = 2;
inline constexpr int kTextureDipStage = 3;
inline constexpr int kSprayStage = 4;
inline constexpr int kStickerStage = 5;
inline constexpr int kButtonStage = 6;
inline constexpr int kStageCount = 7;

// The model's name as the scene data, the driver and the logs spell it ("XBox", "Playstation",
// "NintendoSwitch"). Inline, so the procedural models and tools can name models without the game.
constexpr const char* ControllerName(Controller c) {
  switch (c) {
    case Controller::XBox: return "XBox";
    case Controller::Playstation: return "Playstation";
    case Controller::NintendoSwitch: return "NintendoSwitch";
  }
  return "Unknown";
}
// Reads a name as ControllerName spells it; false (and `out` untouched) for anything else.
constexpr bool ParseController(std::string_view name, Controller& out) {
  for (int i = 0; i < kControllerCount; ++i) {
    if (name == ControllerName(Controller(i))) {
      out = Controller(i);
      return true;
    }
  }
  return false;
}

// Which store build this is.
enum class Platform { Amazon = 0, Googleplay = 1, iOS = 2 };

const char* GameStateName(GameState s);
const char* PlatformName(Platform p);

// A gameplay stage. Done() hides its screens and tools and stops reacting; Begin() shows them, moves
// its objects into place and, for stages that have one, broadcasts its GameState.
class IGameStage {
 public:
  virtual ~IGameStage() = default;
  virtual void Done() = 0;
  virtual void Begin() = 0;
};

}  // namespace game
