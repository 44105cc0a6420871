// The stage tips: a card that slides in from the left the first time each stage begins, out of the
// way of the stage's own controls, with "Got it".
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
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
  game::GameManager* gm = &ctx.gameManager;
  tips.currentStage = [gm] { return gm->currentStageIndex(); };

  constexpr float kRestX = 24.0f;
  eng::GameObject& card = ui::Panel(s, "Card", &screen, At({0, 0.5f}, {kRestX, 100}, {330, 210}, {0, 0.5f}));
  eng::RectDesc titleRect = At({0.5f, 1}, {0, -34}, {290, 40});
  tips.title = &ui::Label(s, "Title", &card, "", 30, ui::kInk, &titleRect);
  eng::RectDesc textRect = At({0.5f, 1}, {0, -104}, {290, 92});
  tips.text = &ui::Label(s, "Text", &card, "", 21, ui::kInk, &textRect);
  tips.text->alignment = eng::TextAlign::UpperCenter;
  ui::ButtonWithLabel(s, "Got it", &card, At({1, 0}, {-20, 22}, {130, 48}, {1, 0}), "Got it", ui::kAccept,
                      [&tips] { tips.Dismiss(); });
  tips.card = &card;
  card.AddComponent<eng::ScreenFit>();  // a narrow phone gets the whole card, smaller

  auto& player = card.AddComponent<eng::ClipPlayer>();
  eng::UiClip in{.name = "Slide In", .length = 0.45f};
  in.tracks.push_back(Track("", eng::ClipProperty::AnchoredX, {{0, -360}, {0.3f, kRestX + 14}, {0.45f, kRestX}}));
  player.AddClip(std::move(in));
  constexpr float kRestY = 24.0f;
  eng::UiClip rise{.name = "Rise In", .length = 0.45f};
  rise.tracks.push_back(Track("", eng::ClipProperty::AnchoredY, {{0, -240}, {0.3f, kRestY + 12}, {0.45f, kRestY}}));
  player.AddClip(std::move(rise));
  player.playAutomatically = true;
  // At the left edge, sliding in from it; or at the bottom centre, rising from below.
  auto* rect = card.GetComponent<eng::RectTransform>();
  tips.onPlace = [rect, &player](const screens::Tip& tip) {
    const glm::vec2 anchor = tip.below ? glm::vec2(0.5f, 0.0f) : glm::vec2(0.0f, 0.5f);
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(anchor);
    rect->SetAnchoredPosition(tip.below ? glm::vec2(0.0f, kRestY) : glm::vec2(kRestX, 100.0f));
    player.defaultClip = tip.below ? "Rise In" : "Slide In";
  };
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
