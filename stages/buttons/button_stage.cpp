#include "stages/buttons/button_stage.h"

#include <cmath>
#include <string>

#include "content/user_manager.h"
#include "customers/character_queue.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tween.h"
#include "game/audio_manager.h"
#include "game/firework_manager.h"
#include "game/game_manager.h"
#include "stages/buttons/button_button.h"

namespace buttons {
namespace {

using game::GameManager;

constexpr float kLiftHeight = 1.0f;
constexpr float kLiftTime = 0.5f;
constexpr float kBaseSlideTime = 0.5f;
constexpr float kSeatTime = 1.0f;
constexpr float kPresentTime = 0.75f;
constexpr double kCouchWait = 1.0;
constexpr double kCelebrationWait = 5.0;
constexpr float kCoinSpreadTime = 0.6f;
constexpr double kCoinSpreadWait = 0.2;
constexpr float kCoinFlyTime = 0.5f;
constexpr double kCoinInterval = 0.05;

int ModelIndex(game::Controller c) {
  const int i = int(c);
  return i >= 0 && i < 3 ? i : -1;
}

}  // namespace

void ButtonStage::OnStart() {
  if (loadAsked_) return;
  loadAsked_ = true;
  if (!CatalogManager::instance) {
    eng::LogError("buttons", "no catalogue manager in the scene; the button picker stays empty");
    return;
  }
  CatalogManager::instance->LoadButtons(icons, [this] { CreateButtons(); });
}

void ButtonStage::OnUpdate() {
  if (scene().input().GetDebugKeyDown("Space")) StartCoins();
}

void ButtonStage::CreateButtons() {
  if (!buttonTemplate || !buttonParent) {
    eng::LogError("buttons", "the button picker has no entry template or parent; no entries made");
    return;
  }
  // Entries already made stay; only sets without one get an entry, so the picker is never doubled.
  for (size_t i = entries_.size(); i < icons.size(); ++i) {
    if (!icons[i]) {
      eng::LogError("buttons", "button set " + std::to_string(i) + " is empty; the picker stops before it");
      return;
    }
    eng::GameObject& copy = scene().Instantiate(*buttonTemplate, &buttonParent->gameObject());
    copy.SetActive(true);
    auto* entry = copy.GetComponent<ButtonButton>();
    if (!entry) {
      eng::LogError("buttons", "the button entry template carries no ButtonButton; no entries made");
      scene().Destroy(copy);
      return;
    }
    entry->Init(int(i), this, *icons[i]);
    entries_.push_back(entry);
  }
}

std::shared_ptr<eng::Texture> ButtonStage::IconTexture(int i) {
  if (i < 0 || size_t(i) >= icons.size() || !icons[size_t(i)]) return nullptr;
  if (iconTextures_.size() < icons.size()) iconTextures_.resize(icons.size());
  std::shared_ptr<eng::Texture>& tex = iconTextures_[size_t(i)];
  if (!tex) {
    const ContentImage& icon = icons[size_t(i)]->Icon;
    if (!icon.image) {
      eng::LogError("buttons", "button set " + std::to_string(i) + " has no icon picture ('" + icon.file + "')");
      return nullptr;
    }
    // One texture per set, shared by its picker entry and every base it is put on.
    tex = eng::Texture::FromImage(*icon.image, {.wrap = eng::TextureWrap::Clamp});
    tex->name = icon.file;
  }
  return tex;
}

void ButtonStage::SelectButton(int i) {
  if (i < 0 || size_t(i) >= icons.size() || !icons[size_t(i)]) {
    eng::LogError("buttons", "button set " + std::to_string(i) + " is not one of the " + std::to_string(icons.size()) +
                                 " loaded; the base is unchanged");
    return;
  }
  if (!currentButtonMat) {
    eng::LogError("buttons", "no base to put button set " + std::to_string(i) + " on: the stage has not begun");
    return;
  }
  currentButtonMat->SetColor("_Color", icons[size_t(i)]->color);
  if (std::shared_ptr<eng::Texture> tex = IconTexture(i)) currentButtonMat->SetTexture("_Icon", std::move(tex));
  MarkChosen(i);
  chosenSet_ = i;
}

void ButtonStage::MarkChosen(int i) {
  for (ButtonButton* e : entries_) e->SetChosen(e->id == i);
}

void ButtonStage::Begin() {
  GameManager* gm = GameManager::instance;
  ENG_ASSERT(gm != nullptr, "ButtonStage needs the GameManager");
  controller = gm->GetCurrentControllerTransform();
  baseController = gm->GetCurrentControllerTransformBase();
  currentButtonMat = nullptr;
  MarkChosen(-1);  // a new controller comes with its start buttons: no set chosen yet
  chosenSet_ = -1;
  if (!controller || !baseController) {
    eng::LogError("buttons", std::string("no shell or base for the model ") + game::ControllerName(gm->controller) +
                                 "; the picker is shown without seating");
    if (canvas) canvas->SetActive(true);
    return;
  }
  auto* baseRenderer = baseController->gameObject().GetComponent<eng::MeshRenderer>();
  if (baseRenderer && baseRenderer->materialCount() > 0) {
    currentButtonMat = &baseRenderer->material(0);
  } else {
    eng::LogError("buttons", "the base '" + baseController->gameObject().Path() +
                                 "' has no button material; button sets cannot be applied");
  }
  Seat();
}

void ButtonStage::Seat() {
  const glm::vec3 c = controller->position();
  const glm::vec3 b = baseController->position();
  const int model = ModelIndex(GameManager::instance->controller);
  const glm::vec3 offset = model >= 0 ? seatOffsets[size_t(model)] : glm::vec3(0.0f);
  const glm::vec3 seat{c.x + offset.x, b.y + offset.y, c.z + offset.z};
  eng::TweenManager& tw = scene().tweens();
  eng::Transform* shell = controller;
  eng::Transform* base = baseController;
  tw.MoveY(this, *shell, c.y + kLiftHeight, kLiftTime).OnComplete([this, shell, base, seat] {
    // The base slides under the lifted shell while the shell comes down onto it.
    const glm::vec3 s = shell->position();
    scene().tweens().Move(this, *base, {s.x, base->position().y, s.z}, kBaseSlideTime);
    scene().tweens().Move(this, *shell, seat, kSeatTime).OnComplete([this] {
      // (A hand-back started meanwhile, by the developer key, keeps the picker away.)
      if (canvas && !delivering_) canvas->SetActive(true);
    });
  });
}

void ButtonStage::Done() {
  if (canvas) canvas->SetActive(false);
}

void ButtonStage::End() {
  if (delivering_) {
    eng::LogInfo("buttons", "the controller is already being handed back");
    return;
  }
  if (!controller || !baseController) {
    eng::LogError("buttons", "End before the stage began with a shell and a base; nothing to hand back");
    return;
  }
  delivering_ = true;
  if (canvas) canvas->SetActive(false);
  // The hand-back's payment goes into the record now, before its coin pictures fly: a game that stops
  // during the delivery keeps what the player earned. The landing pictures then show it on the balance.
  if (!coins.empty() && buttonPos && coinTarget && UserManager::instance)
    UserManager::instance->PayAhead(int(coins.size()) * kCoinsPerPicture);
  // The two move as one from here on.
  baseController->SetParent(controller, true);
  GameManager::ChangeState(game::GameState::Buttons);
  eng::Camera* cam = eng::Camera::Main(scene());
  const float height = cam ? cam->transform().position().y : controller->position().y;
  eng::TweenManager& tw = scene().tweens();
  tw.MoveY(this, *controller, height, kPresentTime);
  const int model = ModelIndex(GameManager::instance->controller);
  const glm::vec3 euler = model >= 0 ? presentEulers[size_t(model)] : controller->eulerAngles();
  tw.Rotate(this, *controller, euler, kPresentTime).OnComplete([this] { StartRoutine(Delivery()); });
}

eng::Routine ButtonStage::Delivery() {
  GameManager* gm = GameManager::instance;
  if (queue)
    queue->SetFirstAndLastToCouch();
  else
    eng::LogError("buttons", "no customer queue; the couch scene is left out");
  co_await eng::WaitSeconds{kCouchWait};

  if (queue) queue->FixCam();
  GameManager::ChangeState(game::GameState::Neutral);
  if (game::AudioManager::instance) game::AudioManager::instance->PlayDoneSound();
  // Where the camera now looks: the handed-back controller itself is behind this first delivery view.
  if (game::FireworkManager::instance) {
    game::FireworkManager::instance->PlayAtPosition(game::FireworkManager::AheadOfCamera(scene(), fireworksAhead));
  }
  co_await eng::WaitSeconds{kCelebrationWait};

  StartCoins();
  gm->RateOpen();
  eng::Transform* shell = controller;
  eng::Transform* base = baseController;
  shell->SetParent(nullptr, true);
  delivering_ = false;
  gm->SelectStage(game::kCharacterStage);
  // Unparented after the switch, as the shell was before it: both end at the top level.
  base->SetParent(shell->parent(), true);
  // The customers hold their copies on the couch now; the one handed back leaves the picture instead of
  // hanging in the air over the counter. The counter shows the next customer's model when it is asked for.
  shell->gameObject().SetActive(false);
  base->gameObject().SetActive(false);
}

void ButtonStage::StartCoins() { StartRoutine(CoinRoutine()); }

eng::Routine ButtonStage::CoinRoutine() {
  if (coins.empty()) co_return;
  if (!buttonPos || !coinTarget) {
    eng::LogError("buttons", "the coin pictures have no start or target element; no payout");
    co_return;
  }
  eng::Random& rng = scene().random();
  const glm::vec2 from = buttonPos->anchoredPosition();
  for (eng::RectTransform* coin : coins) {
    coin->gameObject().SetActive(true);
    coin->SetAnchoredPosition(from);
    glm::vec2 p;
    do {  // uniform inside the unit circle
      p = {rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f)};
    } while (p.x * p.x + p.y * p.y > 1.0f);
    eng::TweenAnchoredPosition(this, *coin, from + p * coinSpread, kCoinSpreadTime).SetEase(eng::Ease::OutExpo);
  }
  co_await eng::WaitSeconds{kCoinSpreadWait};
  for (eng::RectTransform* coin : coins) {
    coin->gameObject().SetActive(true);
    scene()
        .tweens()
        .Move(this, coin->transform(), coinTarget->transform().position(), kCoinFlyTime)
        .SetEase(eng::Ease::InExpo)
        .OnComplete([this, coin] {
          coin->gameObject().SetActive(false);
          if (coinSound) coinSound->Play();
          if (UserManager::instance)
            UserManager::instance->AddCoins(kCoinsPerPicture);
          else
            eng::LogError("buttons", "no player record to pay a coin into");
        });
    co_await eng::WaitSeconds{kCoinInterval};
  }
}

}  // namespace buttons
