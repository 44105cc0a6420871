// The stage tips: a card that comes up the first time each stage's screen shows, at a spot out of the
// way of the stage's own controls, with "Got it".
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "scene/ui_builder.h"
#include "ui/build/clip_keys.h"
#include "ui/build/screens_scene.h"
#include "ui/how_to_play.h"
#include "ui/settings_panel.h"

namespace scene {

eng::GameObject& BuildTips(SceneContext& ctx) {
  using ui::At;
  eng::Scene& s = ctx.scene;
  eng::GameObject& screen = ui::Canvas(s, "How To Play", &ctx.uiRoot, 25);
  auto& tips = screen.AddComponent<screens::HowToPlay>();
  tips.settings = ctx.services.settings;
  tips.tips = ctx.data.ui.tips;
  tips.spots = ctx.data.ui.tipSpots;
  tips.keepOut = ctx.data.ui.tipKeepOut;
  game::GameManager* gm = &ctx.gameManager;
  tips.currentStage = [gm] { return gm->currentStageIndex(); };
  // Each stage's screen is "<index> <name> Screen" under the interface root.
  std::vector<eng::GameObject*> stageScreens;
  for (eng::GameObject* c : ctx.uiRoot.children()) {
    const std::string& name = c->name();
    const size_t space = name.find(' ');
    if (space == 0 || space == std::string::npos || name.size() < 7 || name.compare(name.size() - 7, 7, " Screen") != 0)
      continue;
    if (name.find_first_not_of("0123456789") != space) continue;
    const size_t stage = size_t(std::stoi(name.substr(0, space)));
    if (stage >= stageScreens.size()) stageScreens.resize(stage + 1, nullptr);
    stageScreens[stage] = c;
  }
  // The controller being worked on, as the camera sees it.
  tips.workArea = [gm, &s] { return ControllerOnScreen(s, *gm); };
  tips.stageScreenShown = [stageScreens](int stage) {
    return stage >= 0 && size_t(stage) < stageScreens.size() && stageScreens[size_t(stage)] &&
           stageScreens[size_t(stage)]->activeInHierarchy();
  };

  const screens::TipSpot first = tips.spots.empty() ? screens::TipSpot{} : tips.spots.front();
  eng::GameObject& card = ui::Panel(s, "Card", &screen, At(first.anchor, first.offset, {330, 210}, first.anchor));
  card.AddComponent<eng::CanvasGroup>();
  eng::RectDesc titleRect = At({0.5f, 1}, {0, -34}, {290, 40});
  tips.title = &ui::Label(s, "Title", &card, "", 30, ui::kInk, &titleRect);
  eng::RectDesc textRect = At({0.5f, 1}, {0, -104}, {290, 92});
  tips.text = &ui::Label(s, "Text", &card, "", 21, ui::kInk, &textRect);
  tips.text->alignment = eng::TextAlign::UpperCenter;
  ui::ButtonWithLabel(s, "Got it", &card, At({1, 0}, {-20, 22}, {130, 48}, {1, 0}), "Got it", ui::kAccept,
                      [&tips] { tips.Dismiss(); });
  tips.card = &card;
  // A narrow phone gets the whole card, smaller; the fit keeps the arrival's scaling.
  auto& fit = card.AddComponent<eng::ScreenFit>();
  fit.animatedScale = true;

  // The card arrives where it stands, growing from its screen edge with a little overshoot as it fades in.
  auto& player = card.AddComponent<eng::ClipPlayer>();
  eng::UiClip arrive{.name = "Arrive", .length = 0.35f};
  for (eng::ClipProperty axis : {eng::ClipProperty::ScaleX, eng::ClipProperty::ScaleY}) {
    arrive.tracks.push_back(Track("", axis, {{0, 0.85f}, {0.22f, 1.04f}, {0.35f, 1.0f}}));
  }
  arrive.tracks.push_back(Track("", eng::ClipProperty::GroupAlpha, {{0, 0}, {0.18f, 1}}));
  player.AddClip(std::move(arrive));
  tips.arrival = &player;
  tips.arrivalClip = "Arrive";
  card.SetActive(false);

  // "Show the tips again" in the settings forgets what was seen.
  if (eng::GameObject* gear = s.Find("UI/HUD/Settings")) {
    if (auto* settings = gear->GetComponent<screens::SettingsPanel>()) {
      settings->onTipsReset = [&tips] { tips.ResetSeen(); };
    }
  }
  return screen;
}

}  // namespace scene
