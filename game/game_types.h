#pragma once
// Shared game enumerations and the stage interface.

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

// Which store build this is.
enum class Platform { Amazon = 0, Googleplay = 1, iOS = 2 };

const char* GameStateName(GameState s);
const char* ControllerName(Controller c);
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
