/*
 * Runs the game as a list of stages with one current, broadcasts the game state, and picks the
 * scene objects of the current controller model. OnStart resolves each stage object to its
 * IGameStage component and begins stage 0; after that SelectStage ends the current stage and
 * begins another. The instance, the state and the listener list are static and outlive the
 * component, so OnDestroy resets them.
 */
#include "game/game_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"

namespace game {

GameManager* GameManager::instance = nullptr;
GameState GameManager::gameState = GameState::SelectCharacter;
std::vector<std::function<void(GameState)>> GameManager::onChangeState;

namespace {
// Light angles: low evening light over the counter while a customer is chosen, high light over the bench.
const glm::vec3 kCounterLight{158.0f, 90.0f, 90.0f};
const glm::vec3 kBenchLight{58.0f, 90.0f, 90.0f};
}  // namespace

void GameManager::ChangeState(GameState state) {
  // Stored before the calls, so a listener that reads gameState sees the new value.
  gameState = state;
  // Index loop: a listener may subscribe another one while we call it.
  for (size_t i = 0; i < onChangeState.size(); ++i) {
    // Called through a copy: a listener that subscribes another may make the vector reallocate,
    // which would destroy the function while it runs.
    auto fn = onChangeState[i];
    fn(state);
  }
}

void GameManager::OnCreate() { instance = this; }

void GameManager::OnStart() {
  stages.assign(stagesGO.size(), nullptr);
  for (size_t i = 0; i < stagesGO.size(); ++i) {
    for (const auto& c : stagesGO[i]->components()) {
      // The first component that implements IGameStage wins; later ones on the same object are
      // ignored.
      if (auto* stage = dynamic_cast<IGameStage*>(c.get())) {
        stages[i] = stage;
        break;
      }
    }
    ENG_ASSERT(stages[i] != nullptr, "every object in stagesGO needs a component that implements IGameStage");
  }
  if (stages.empty()) return;
  // currentStage is still null while this first Begin runs, so currentStageIndex() gives -1 there;
  // SelectStage sets it before Begin.
  stages[0]->Begin();
  currentStage = stages[0];
}

void GameManager::OnDestroy() {
  if (instance == this) {
    instance = nullptr;
    onChangeState.clear();
    gameState = GameState::SelectCharacter;
  }
}

void GameManager::SelectStage(int i) {
  // The sign is tested first because the cast would turn -1 into a huge size_t.
  if (i < 0 || size_t(i) >= stages.size()) {
    eng::LogError("game",
                  "SelectStage(" + std::to_string(i) + ") is outside the stage list; staying in the current stage");
    return;
  }
  if (light) scene().tweens().Rotate(this, *light, i == 0 ? kCounterLight : kBenchLight, 1.0f);
  // The old stage must finish before the new one begins; with the same index twice, the other
  // order would hide what Begin has just shown.
  if (currentStage) currentStage->Done();
  currentStage = stages[size_t(i)];
  currentStage->Begin();
}

void GameManager::SetController(Controller c) {
  controller = c;
  auto show = [](eng::GameObject* o, bool on) {
    if (o) o->SetActive(on);
  };
  show(xBox, c == Controller::XBox);
  show(xBoxBase, c == Controller::XBox);
  show(playStation, c == Controller::Playstation);
  show(playStationBase, c == Controller::Playstation);
  show(nSwitch, c == Controller::NintendoSwitch);
  show(nSwitchBase, c == Controller::NintendoSwitch);
}

namespace {
template <class T>
T* Pick(Controller c, T* x, T* p, T* n) {
  switch (c) {
    case Controller::XBox: return x;
    case Controller::Playstation: return p;
    case Controller::NintendoSwitch: return n;
  }
  // Reached only with a value outside the enumeration; TransformOf passes the null on.
  return nullptr;
}
eng::Transform* TransformOf(eng::GameObject* o) { return o ? &o->transform() : nullptr; }
}  // namespace

eng::Transform* GameManager::GetCurrentControllerTransform() const {
  return TransformOf(Pick(controller, xBox, playStation, nSwitch));
}
eng::Transform* GameManager::GetCurrentControllerTransformBase() const {
  return TransformOf(Pick(controller, xBoxBase, playStationBase, nSwitchBase));
}
eng::Transform* GameManager::GetCurrentControllerTransformEnd1() const {
  return TransformOf(Pick(controller, xboxEnd1, playStationEnd1, nSwitchEnd1));
}
eng::MeshRenderer* GameManager::GetCurrentControllerBaseMaterialmEnd1() const {
  return Pick(controller, xboxEndBaseMat, playstationEndBaseMat, nswitchEndBaseMat);
}

void GameManager::RateOpen() {
  ENG_ASSERT(settings != nullptr, "GameManager needs its settings store set before RateOpen");
  // An absent key reads as 0, so the first call goes on to open the panel and the stored 1 stops
  // later ones.
  if (settings->GetInt("Rated", 0) != 0) return;
  if (ratePanel) ratePanel->SetActive(true);
  settings->SetInt("Rated", 1);
}

std::string GameManager::ColourName(const glm::vec4& c) {
  // Adding 0.5 before the cut to int rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, printed as
  // 80. The clamp keeps each channel within two hex digits.
  auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  // Exactly "#", six digits and the terminating zero.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return hex;
}

int GameManager::currentStageIndex() const {
  for (size_t i = 0; i < stages.size(); ++i) {
    if (stages[i] == currentStage) return int(i);
  }
  return -1;
}

}  // namespace game
