// The settings: a small gear on the HUD (top right, under the coin balance) and the panel it opens:
// the sound switch, the tips shown again, the terms, and "Done". Escape opens and closes it too.
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "scene/ui_builder.h"
#include "ui/build/clip_keys.h"
#include "ui/build/screen_art.h"
#include "ui/build/screens_scene.h"
#include "ui/gdpr_page.h"
#include "ui/how_to_play.h"
#include "ui/settings_panel.h"

namespace scene {

// Builds two separate objects: the gear under the HUD and the modal panel under the UI root. The
// SettingsPanel component on the gear links them, and the panel is returned hidden. The HUD must
// already exist, since the gear is parented to it.
eng::GameObject& BuildSettings(SceneContext& ctx) {
  using ui::At;
  eng::Scene& s = ctx.scene;
  eng::GameObject* hud = s.Find("UI/HUD");
  ENG_ASSERT(hud != nullptr, "the HUD is built before the settings");

  eng::GameObject& panelScreen = ModalCanvas(s, "Settings", ctx.uiRoot, 60);
  eng::GameObject& card = ui::Panel(s, "Card", &panelScreen, At({0.5f, 0.5f}, {0, 0}, {520, 470}));
  // The pop-in's GroupAlpha track targets this card, so the group has to sit on it.
  card.AddComponent<eng::CanvasGroup>();
  // With no size given, the fit takes the card's own 520 by 470, and its scale multiplies the one
  // the pop-in animates.
  FitCard(card);
  eng::RectDesc titleRect = At({0.5f, 1}, {0, -52}, {460, 56});
  ui::Label(s, "Title", &card, "Settings", 40, ui::kInk, &titleRect);

  // The gear carries the panel's logic: it is always shown, so it hears Escape.
  eng::Button& gear =
      ui::ButtonWithLabel(s, "Settings", hud, At({1, 1}, {-20, -88}, {60, 60}, {1, 1}), "", ui::kPanel, {});
  eng::GameObject& gearIcon = s.CreateObject("Icon", &gear.gameObject());
  gearIcon.AddComponent<eng::RectTransform>(ui::Fill(10));
  auto& gearImage = gearIcon.AddComponent<eng::UiImage>();
  gearImage.sprite = {.texture = art::GearTexture(96, ui::kInk), .rect = {}};
  // The icon lies over the gear button, so it must not take the pointer itself.
  gearImage.raycastTarget = false;
  auto& settings = gear.gameObject().AddComponent<screens::SettingsPanel>();
  settings.panel = &panelScreen;
  settings.settings = ctx.services.settings;
  gear.onClick.AddListener([&settings] { settings.Open(); });

  eng::Button& sound = ui::ButtonWithLabel(s, "Sound", &card, At({0.5f, 1}, {0, -140}, {380, 72}), "Sound: On",
                                           ui::kAction, [&settings] { settings.ToggleSound(); });
  settings.soundLabel = sound.gameObject().FindChild("Label")->GetComponent<eng::Text>();
  ui::ButtonWithLabel(s, "Tips", &card, At({0.5f, 1}, {0, -228}, {380, 64}), "Show the tips again", ui::kInfo,
                      [&settings] {
                        // Tested at the press, not here, so the handler may be set after this
                        // builder has run; while it is empty the press does nothing.
                        if (settings.onTipsReset) settings.onTipsReset();
                      });
  ui::ButtonWithLabel(s, "Terms", &card, At({0.5f, 1}, {0, -308}, {380, 64}), "Terms of use", ui::kInfo, [&s] {
    if (eng::GameObject* page = s.Find("UI/Terms")) page->GetComponent<screens::GDPRPage>()->OpenLink();
  });
  ui::ButtonWithLabel(s, "Close", &card, At({0.5f, 0}, {0, 48}, {220, 64}), "Done", ui::kAccept,
                      [&settings] { settings.Close(); });

  auto& player = panelScreen.AddComponent<eng::ClipPlayer>();
  eng::UiClip open{.name = "Open"};
  // Over 0.3 s the card scales from 0.7 to 1.06 at 0.15 s, dips to 0.98 at 0.234 s and ends at 1.
  // The backdrop reaches 0.45, the opacity ModalCanvas gives it, at 0.18 s.
  AddPopIn(open, "Card", "Dim", 0.45f, 0.3f);
  player.AddClip(std::move(open));
  player.playAutomatically = true;
  panelScreen.SetActive(false);
  return panelScreen;
}

}  // namespace scene
