#pragma once
// GameManager: the ordered list of gameplay stages and switching between them, the game-state
// broadcast, the controller model of the current customer and that model's scene objects.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/game_types.h"

namespace eng {
class MeshRenderer;
class Settings;
}  // namespace eng

namespace game {

class GameManager : public eng::Component {
 public:
  // The one GameManager, published at creation; null before and after its scene.
  static GameManager* instance;
  // The last state broadcast; SelectCharacter until the first broadcast.
  static GameState gameState;
  // Listeners, called in the order they subscribed. Cleared when the GameManager is destroyed, since
  // every listener belongs to the same scene.
  static std::vector<std::function<void(GameState)>> onChangeState;

  // Stores `state`, then calls every listener with it (twice if subscribed twice).
  static void ChangeState(GameState state);

  // --- scene settings ---
  eng::Transform* light = nullptr;
  std::vector<eng::GameObject*> stagesGO;
  eng::GameObject* xBox = nullptr;
  eng::GameObject* playStation = nullptr;
  eng::GameObject* nSwitch = nullptr;
  eng::GameObject* xBoxBase = nullptr;
  eng::GameObject* playStationBase = nullptr;
  eng::GameObject* nSwitchBase = nullptr;
  eng::GameObject* xboxEnd1 = nullptr;
  eng::GameObject* playStationEnd1 = nullptr;
  eng::GameObject* nSwitchEnd1 = nullptr;
  eng::MeshRenderer* xboxEndBaseMat = nullptr;
  eng::MeshRenderer* playstationEndBaseMat = nullptr;
  eng::MeshRenderer* nswitchEndBaseMat = nullptr;
  Controller controller = Controller::XBox;
  eng::GameObject* ratePanel = nullptr;
  eng::Settings* settings = nullptr;

  // --- built before the first frame ---
  std::vector<IGameStage*> stages;
  // Called, in order, each time a customer is accepted (before the clean stage begins): work for the
  // stages ahead, such as pictures drawn on worker threads while the player scrapes.
  std::vector<std::function<void()>> onAccept;
  IGameStage* currentStage = nullptr;

  // Turns the light, ends the running stage and begins stage i (the same stage again: Done, then Begin).
  void SelectStage(int i);
  // Makes `controller` current and shows only its shell and base; the finished models are untouched.
  void SetController(Controller c);
  // The current model's objects; null for a model outside the enumeration.
  eng::Transform* GetCurrentControllerTransform() const;
  eng::Transform* GetCurrentControllerTransformBase() const;
  eng::Transform* GetCurrentControllerTransformEnd1() const;
  eng::MeshRenderer* GetCurrentControllerBaseMaterialmEnd1() const;
  // Opens the rating pop-up once per installation ("Rated" in the stored settings).
  void RateOpen();
  // Index of the running stage in `stages`, or -1.
  int currentStageIndex() const;

  // What the player chose for the controller being made, in order, as the stages name it ("colour
  // #E52933", "pattern 4", "stencil 2", "sticker 17", "button set 3"): the gallery keeps it with the
  // picture. Cleared when the next customer is accepted.
  void NoteChoice(std::string what) { choices_.push_back(std::move(what)); }
  const std::vector<std::string>& choices() const { return choices_; }
  void ClearChoices() { choices_.clear(); }
  // A colour as "#RRGGBB".
  static std::string ColourName(const glm::vec4& c);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  std::vector<std::string> choices_;
};

}  // namespace game
