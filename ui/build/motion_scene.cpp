// The interface motions, attached where they help the player: the speech bubble floats (Shake), the
// coin balance shakes as a payout lands (ShakeOnce), the decoration choices pulse (ColorLerp) and the
// clean stage's finger shows the stroke to make (CurveAnimator).
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "content/user_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "scene/ui_builder.h"
#include "ui/build/screen_art.h"
#include "ui/build/screens_scene.h"
#include "ui/color_lerp.h"
#include "ui/curve_animator.h"
#include "ui/shake.h"

namespace scene {
namespace {

using eng::GameObject;

// Shake centres on a screen position in pixels. The element's place on the screen is known once the
// interface has laid it out, and changes with the screen's size (a phone turned): at its first update
// and after each such change the element goes back to its place in the layout and the circle is
// centred there again. Sits before the Shake on the same object, so it runs first in the frame. When
// the layout itself moves the element (a screen fit placing it for portrait or landscape), Rehome takes
// that place as the new centre.
class ShakeHome : public eng::Component {
 public:
  eng::RectTransform* rect = nullptr;
  screens::Shake* shake = nullptr;
  glm::vec2 home{0.0f};  // the anchored position of the layout

  // The element was just placed anew by the layout: its anchored position is the new home.
  void Rehome() {
    if (!rect || !shake) return;
    home = rect->anchoredPosition();
    Centre();
  }

 protected:
  void OnUpdate() override {
    auto* ui = scene().GetService<eng::UiSystem>();
    if (!ui || !rect || !shake || ui->screenSize() == screen_) return;
    screen_ = ui->screenSize();
    rect->SetAnchoredPosition(home);
    Centre();
  }

 private:
  // The circle's centre: where the layout puts the element on the screen as it is now (the canvas is
  // fitted to a changed screen only by a layout, so one is made first).
  void Centre() {
    if (auto* ui = scene().GetService<eng::UiSystem>()) ui->Layout();
    shake->startPos = transform().position();
  }

  glm::ivec2 screen_{0};
};

// One ShakeOnce burst on the coin balance when coins start landing: the component is added for the
// burst and removed after it, and the balance goes back to its place.
class CoinShaker : public eng::Component {
 public:
  float frequency = 1.0f, amplitude = 0.0f;

  void Kick() {
    auto* rect = gameObject().GetComponent<eng::RectTransform>();
    const double now = scene().time().time;
    if (!rect || amplitude <= 0.0f || now < quietUntil_) return;
    quietUntil_ = now + screens::ShakeOnce::kBurstSeconds + screens::ShakeOnce::kPauseSeconds;
    home_ = rect->anchoredPosition();
    auto& shake = gameObject().AddComponent<screens::ShakeOnce>();
    shake.frequency = frequency;
    shake.amplitude = amplitude;
    StartRoutine(EndBurst(&shake));
  }

 private:
  eng::Routine EndBurst(screens::ShakeOnce* shake) {
    // The burst's last frame is a little past its half second.
    co_await eng::WaitSeconds{double(screens::ShakeOnce::kBurstSeconds) + 0.1};
    scene().DestroyComponent(*shake);
    if (auto* rect = gameObject().GetComponent<eng::RectTransform>()) rect->SetAnchoredPosition(home_);
  }

  double quietUntil_ = -1.0;
  glm::vec2 home_{0.0f};
};

// Hides the finger's picture once the player's finger is down after each showing (a press held from
// before the showing counts too).
class HideOnPress : public eng::Component {
 public:
  eng::Graphic* picture = nullptr;

 protected:
  void OnEnable() override {
    if (picture) picture->SetEnabled(true);
  }
  void OnUpdate() override {
    const eng::Input& in = scene().input();
    if (picture && picture->enabled() && (in.GetMouseButton(0) || in.touchCount() > 0)) picture->SetEnabled(false);
  }
};

// Keeps a finger hint's stroke over the controller as the camera sees it, whatever the screen's shape:
// at each showing and after each change of the screen's size, the stroke's middle goes to the middle
// of the controller on the screen.
class FollowController : public eng::Component {
 public:
  screens::CurveAnimator* move = nullptr;
  std::function<std::optional<eng::UiRect>()> controller;

 protected:
  void OnEnable() override { placed_ = false; }
  void OnUpdate() override {
    auto* ui = scene().GetService<eng::UiSystem>();
    auto* rect = gameObject().GetComponent<eng::RectTransform>();
    if (!ui || !rect || !move || !controller || (placed_ && ui->screenSize() == screen_)) return;
    const std::optional<eng::UiRect> box = controller();
    if (!box) return;
    placed_ = true;
    screen_ = ui->screenSize();
    ui->Layout();
    const float unit = transform().lossyScale().x;  // pixels per unit of the stroke
    const glm::vec2 half(move->x ? move->xAmount * 0.5f : 0.0f, move->y ? move->yAmount * 0.5f : 0.0f);
    const glm::vec2 start = box->center() - half * unit;
    transform().SetPosition({start.x, start.y, transform().position().z});
    move->SetPosition(rect->anchoredPosition());
  }

 private:
  bool placed_ = false;
  glm::ivec2 screen_{0};
};

glm::vec4 Lighter(const glm::vec4& c, float amount) {
  return {glm::vec3(c) + (glm::vec3(1.0f) - glm::vec3(c)) * amount, c.a};
}

GameObject* FindOrLog(eng::Scene& s, const std::string& path, const char* what) {
  GameObject* o = s.Find(path);
  if (!o) eng::LogError("scene", "no " + std::string(what) + " at '" + path + "'; its motion is left out");
  return o;
}

}  // namespace

eng::GameObject& AddFingerHint(eng::Scene& s, eng::GameObject& parent, const eng::RectDesc& rect,
                               const FingerHintData& hint) {
  GameObject& finger = s.CreateObject("Finger", &parent);
  finger.AddComponent<eng::RectTransform>(rect);
  auto& image = finger.AddComponent<eng::UiImage>();
  image.sprite = {.texture = art::FingerTexture(128), .rect = {}};
  image.raycastTarget = false;
  finger.AddComponent<HideOnPress>().picture = &image;
  auto& move = finger.AddComponent<screens::CurveAnimator>();
  move.curve = hint.curve;
  move.timeToComplete = hint.cycleSeconds;
  move.x = hint.x;
  move.y = hint.y;
  move.xAmount = hint.xAmount;
  move.yAmount = hint.yAmount;
  return finger;
}

void AttachMotions(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  const UiScreensData& d = ctx.data.ui;

  // The speech bubble floats on a small circle.
  if (GameObject* bubble = FindOrLog(s, "UI/0 Character Screen/Bubble", "speech bubble")) {
    auto* rect = bubble->GetComponent<eng::RectTransform>();
    auto& home = bubble->AddComponent<ShakeHome>();
    auto& shake = bubble->AddComponent<screens::Shake>();
    shake.frequency = d.bubbleBob.frequency;
    shake.amplitude = d.bubbleBob.amplitude;
    home.rect = rect;
    home.shake = &shake;
    home.home = rect ? rect->anchoredPosition() : glm::vec2(0.0f);
    // The bubble's screen fit places it for upright and wide screens; the circle follows that place.
    if (auto* fit = bubble->GetComponent<eng::ScreenFit>()) {
      fit->onShape = [placed = fit->onShape, &home](bool portrait) {
        if (placed) placed(portrait);
        home.Rehome();
      };
    }
  }

  // The coin balance shakes as a payout lands.
  if (GameObject* coins = FindOrLog(s, "UI/HUD/Coins", "coin balance")) {
    auto& shaker = coins->AddComponent<CoinShaker>();
    shaker.frequency = d.coinShake.frequency;
    shaker.amplitude = d.coinShake.amplitude;
    UserManager& user = ctx.user;
    auto show = user.onBalanceText;
    user.onBalanceText = [show, &shaker, &user, last = user.data.money](const std::string& text) mutable {
      if (show) show(text);
      if (user.data.money > last) shaker.Kick();
      last = user.data.money;
    };
  }

  // The decoration choices pulse one after another along the row.
  if (GameObject* card = FindOrLog(s, "UI/Stage Selector/Card", "decoration selector")) {
    int i = 0;
    for (eng::Transform* child : card->transform().children()) {
      GameObject& choice = child->gameObject();
      if (!choice.GetComponent<eng::Button>()) continue;
      auto* image = choice.GetComponent<eng::UiImage>();
      auto& pulse = choice.AddComponent<screens::ColorLerp>();
      pulse.image = image;
      pulse.first = image->color;
      pulse.second = Lighter(image->color, d.choicePulse.lighten);
      pulse.curve = d.choicePulse.curve;
      pulse.timeToComplete = d.choicePulse.cycleSeconds;
      pulse.time = std::fmod(d.choicePulse.stagger * float(i++), d.choicePulse.cycleSeconds);
    }
  }

  // The clean stage's hint: a finger making the scraping stroke over the controller.
  if (GameObject* hint = FindOrLog(s, "UI/1 Clean Screen/Hint", "clean hint")) {
    eng::GameObject& finger =
        AddFingerHint(s, *hint, ui::At({0.5f, 0.5f}, {-d.cleanHint.xAmount * 0.5f, -230}, {96, 96}), d.cleanHint);
    auto& follow = finger.AddComponent<FollowController>();
    follow.move = finger.GetComponent<screens::CurveAnimator>();
    game::GameManager* gm = &ctx.gameManager;
    follow.controller = [&s, gm] { return ControllerOnScreen(s, *gm); };
  }
}

}  // namespace scene
