// The rating pop-up: a dimmed screen with a card of five stars and "Not now"; a star below the fifth
// brings up the feedback field and "Send". Its four clips are made here.
#include <algorithm>
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "scene/ui_builder.h"
#include "services/net_services.h"
#include "ui/build/clip_keys.h"
#include "ui/build/screen_art.h"
#include "ui/build/screens_scene.h"
#include "ui/rate_panel.h"

namespace scene {
namespace {

using eng::ClipProperty;
using eng::GameObject;
using ui::At;

// Card sizes: with the stars only, and with the feedback field. 580 wide fits the narrowest phone
// (9:21 portrait leaves about 628 canvas units).
constexpr float kCardWidth = 580.0f, kCompactHeight = 340.0f, kTallHeight = 480.0f;
constexpr float kButtonSpread = 125.0f;  // the two buttons' distance from the centre when both show
constexpr float kFieldY = 158.0f;        // the field's centre above the card's bottom
constexpr float kDimAlpha = 0.45f;

// The pop-up's four clips, each length from the scene data.
void AddClips(eng::ClipPlayer& player, const RateClipsData& d) {
  using P = ClipProperty;
  const std::string card = "Card";
  eng::UiClip open{.name = "Open"};
  AddPopIn(open, card, "Dim", kDimAlpha, d.openSeconds);
  const float o = d.openSeconds;
  open.tracks.push_back(Track(card, P::Height, {{0, kCompactHeight}}));
  open.tracks.push_back(Track(card, P::AnchoredY, {{0, 0}}));
  for (const char* hidden : {"Card/Feedback", "Card/Send", "Card/Send Shadow"}) {
    open.tracks.push_back(Track(hidden, P::Active, {{0, 0}}));
  }
  open.tracks.push_back(Track("Card/Feedback", P::GroupAlpha, {{0, 0}}));
  for (const char* b : {"Card/Close", "Card/Close Shadow"}) open.tracks.push_back(Track(b, P::AnchoredX, {{0, 0}}));
  // The stars pop in one after another as the card settles.
  for (int i = 0; i < 5; ++i) {
    const std::string star = "Card/Stars/Star " + std::to_string(i + 1);
    const float t0 = o * (0.3f + 0.1f * float(i));
    for (P axis : {P::ScaleX, P::ScaleY}) {
      open.tracks.push_back(Track(star, axis, {{0, 0}, {t0, 0}, {t0 + o * 0.2f, 1.25f}, {t0 + o * 0.35f, 1.0f}}));
    }
    open.length = std::max(open.length, t0 + o * 0.35f);
  }
  player.AddClip(std::move(open));
  player.defaultClip = "Open";

  // The card grows, the close button moves aside, the field slides up into its place and "Send" fades in.
  const float s = d.smallOpenSeconds;
  eng::UiClip small{.name = screens::RatePanel::kSmallOpen, .length = s};
  small.tracks.push_back(Track(card, P::Height, {{0, kCompactHeight}, {s * 0.75f, kTallHeight}}));
  for (P axis : {P::ScaleX, P::ScaleY}) small.tracks.push_back(Track(card, axis, {{0, 1}}));
  for (const char* shown : {"Card/Feedback", "Card/Send", "Card/Send Shadow"}) {
    small.tracks.push_back(Track(shown, P::Active, {{0, 1}}));
  }
  small.tracks.push_back(Track("Card/Feedback", P::GroupAlpha, {{0, 0}, {s * 0.25f, 0}, {s * 0.9f, 1}}));
  small.tracks.push_back(
      Track("Card/Feedback", P::AnchoredY, {{0, kFieldY - 50}, {s * 0.25f, kFieldY - 50}, {s, kFieldY}}));
  small.tracks.push_back(Track("Card/Send", P::ColorA, {{0, 0}, {s * 0.4f, 0}, {s, 1}}));
  small.tracks.push_back(Track("Card/Send Shadow", P::ColorA, {{0, 0}, {s * 0.4f, 0}, {s, ui::kShadow.a}}));
  small.tracks.push_back(Track("Card/Send/Label", P::ColorA, {{0, 0}, {s * 0.4f, 0}, {s, 1}}));
  for (const char* b : {"Card/Close", "Card/Close Shadow"}) {
    small.tracks.push_back(Track(b, P::AnchoredX, {{0, 0}, {s * 0.75f, -kButtonSpread}}));
  }
  player.AddClip(std::move(small));

  // "Close 1": the small card shrinks away; "Close 2": the tall one drops and fades, as a sent note.
  const float c = d.closeSeconds;
  eng::UiClip close1{.name = screens::RatePanel::kClose1, .length = c};
  for (P axis : {P::ScaleX, P::ScaleY})
    close1.tracks.push_back(Track(card, axis, {{0, 1}, {c * 0.3f, 1.05f}, {c, 0.6f}}));
  close1.tracks.push_back(Track(card, P::GroupAlpha, {{0, 1}, {c * 0.35f, 1}, {c, 0}}));
  close1.tracks.push_back(Track("Dim", P::ColorA, {{0, kDimAlpha}, {c, 0}}));
  player.AddClip(std::move(close1));
  eng::UiClip close2{.name = screens::RatePanel::kClose2, .length = c * 1.2f};
  close2.tracks.push_back(Track(card, P::AnchoredY, {{0, 0}, {c * 0.25f, 18}, {c * 1.2f, -160}}));
  close2.tracks.push_back(Track(card, P::GroupAlpha, {{0, 1}, {c * 0.4f, 1}, {c * 1.2f, 0}}));
  close2.tracks.push_back(Track("Dim", P::ColorA, {{0, kDimAlpha}, {c * 1.2f, 0}}));
  player.AddClip(std::move(close2));
}

}  // namespace

eng::GameObject& BuildRatePanel(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  GameObject& rate = ModalCanvas(s, "Rate Panel", ctx.uiRoot, 30);
  auto& panel = rate.AddComponent<screens::RatePanel>();
  GameObject& card = ui::Panel(s, "Card", &rate, At({0.5f, 0.5f}, {0, 0}, {kCardWidth, kTallHeight}));
  card.AddComponent<eng::CanvasGroup>();
  // A screen too small for the card (a wide, low window) gets it smaller; the fit is for the tall card
  // and keeps the clips' scaling.
  FitCard(card, {kCardWidth, kTallHeight});
  // The card is drawn for its tall size and set to its compact height by the opening clip.
  card.GetComponent<eng::RectTransform>()->SetHeight(kCompactHeight);
  eng::RectDesc titleRect = At({0.5f, 1}, {0, -54}, {540, 56});
  ui::Label(s, "Title", &card, "Enjoying the workshop?", 38, ui::kInk, &titleRect);
  eng::RectDesc subtitleRect = At({0.5f, 1}, {0, -100}, {540, 36});
  ui::Label(s, "Subtitle", &card, "Tap a star to rate us", 24, glm::vec4(glm::vec3(ui::kInk), 0.7f), &subtitleRect);

  // Five stars; each passes its index.
  GameObject& stars = s.CreateObject("Stars", &card);
  stars.AddComponent<eng::RectTransform>(At({0.5f, 1}, {0, -172}, {480, 90}));
  panel.starSelected = {.texture = art::StarTexture(128, {1.0f, 0.78f, 0.18f, 1}, {0.88f, 0.5f, 0.1f, 1}), .rect = {}};
  panel.starDeselected = {.texture = art::StarTexture(128, {0.9f, 0.88f, 0.85f, 1}, {0.7f, 0.66f, 0.62f, 1}),
                          .rect = {}};
  for (int i = 0; i < 5; ++i) {
    GameObject& star = s.CreateObject("Star " + std::to_string(i + 1), &stars);
    star.AddComponent<eng::RectTransform>(At({0.5f, 0.5f}, {-192.0f + 96.0f * float(i), 0}, {84, 84}));
    auto& image = star.AddComponent<eng::UiImage>();
    image.sprite = panel.starDeselected;
    star.AddComponent<eng::Button>().onClick.AddListener([&panel, i] { panel.ClickedStar(i); });
    panel.stars.push_back(&image);
  }

  // The feedback field: its group's opacity tells the close clips apart.
  GameObject& field = ui::Panel(s, "Feedback", &card, At({0.5f, 0}, {0, kFieldY}, {500, 72}), glm::vec4(1.0f));
  field.AddComponent<eng::CanvasGroup>().alpha = 0.0f;
  auto& input = field.AddComponent<eng::InputField>();
  input.placeholder = "What would make it better?";
  input.characterLimit = 200;
  input.textColor = ui::kInk;
  eng::RectDesc textRect = ui::Fill(18);
  ui::Label(s, "Text", &field, "", 24, ui::kInk, &textRect).alignment = eng::TextAlign::MiddleLeft;
  field.SetActive(false);
  panel.input = &input;

  ui::ButtonWithLabel(s, "Close", &card, At({0.5f, 0}, {0, 56}, {220, 72}), "Not now", ui::kInfo,
                      [&panel] { panel.Close(); });
  ui::ButtonWithLabel(s, "Send", &card, At({0.5f, 0}, {kButtonSpread, 56}, {220, 72}), "Send", ui::kAccept,
                      [&panel] { panel.Rate(); });
  s.Find(card.Path() + "/Send")->SetActive(false);
  s.Find(card.Path() + "/Send Shadow")->SetActive(false);

  auto& player = rate.AddComponent<eng::ClipPlayer>();
  AddClips(player, ctx.data.ui.rate);
  panel.animation = &player;
  if (ctx.services.net) panel.applicationId = ctx.services.net->deploy.applicationId;
  rate.SetActive(false);
  ctx.gameManager.ratePanel = &rate;
  return rate;
}

}  // namespace scene
