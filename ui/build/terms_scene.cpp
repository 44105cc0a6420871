// The terms page of the first start: a welcome card over the dimmed workshop, a link to the terms
// document and the accept button. Accepting also lets telemetry leave the device.
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "scene/ui_builder.h"
#include "services/net_services.h"
#include "services/our_analytics.h"
#include "ui/build/clip_keys.h"
#include "ui/build/screens_scene.h"
#include "ui/gdpr_page.h"

namespace scene {

eng::GameObject& BuildTermsPage(SceneContext& ctx) {
  using ui::At;
  eng::Scene& s = ctx.scene;
  eng::GameObject& page = ModalCanvas(s, "Terms", ctx.uiRoot, 70);
  auto& gdpr = page.AddComponent<screens::GDPRPage>();
  gdpr.settings = ctx.services.settings;
  if (ctx.services.net) gdpr.termsUrl = ctx.services.net->deploy.termsUrl;

  // 580 wide: the narrowest phone (9:21 portrait) leaves about 628 canvas units.
  eng::GameObject& card = ui::Panel(s, "Card", &page, At({0.5f, 0.5f}, {0, 0}, {580, 520}));
  card.AddComponent<eng::CanvasGroup>();
  FitCard(card);
  eng::RectDesc titleRect = At({0.5f, 1}, {0, -56}, {540, 60});
  ui::Label(s, "Title", &card, "Welcome to the workshop!", 38, ui::kInk, &titleRect);
  eng::RectDesc bodyRect = At({0.5f, 1}, {0, -106}, {530, 220}, {0.5f, 1});
  eng::Text& body = ui::Label(s, "Body", &card,
                              "We keep your progress on this device. With your consent we also send anonymous "
                              "statistics that help us make the game better. Please read our terms of use and "
                              "privacy policy, then accept them to start.",
                              24, ui::kInk, &bodyRect);
  body.alignment = eng::TextAlign::UpperCenter;
  body.lineSpacing = 1.1f;
  ui::ButtonWithLabel(s, "Read", &card, At({0.5f, 0}, {0, 160}, {300, 60}), "Read the terms", ui::kInfo,
                      [&gdpr] { gdpr.OpenLink(); });
  ui::ButtonWithLabel(s, "Accept", &card, At({0.5f, 0}, {0, 64}, {340, 84}), "Accept and play", ui::kAccept,
                      [&gdpr] { gdpr.AcceptedTerms(); });

  auto& player = page.AddComponent<eng::ClipPlayer>();
  eng::UiClip open{.name = "Open"};
  AddPopIn(open, "Card", "Dim", 0.55f, 0.45f);
  player.AddClip(std::move(open));
  player.playAutomatically = true;

  // Telemetry waits for the terms: already accepted on this device, it may go from the start; else it
  // goes once the player accepts.
  // A second game in the process finds its telemetry component giving way to the first game's (its
  // object is being destroyed): this page then has no telemetry to let go.
  eng::GameObject* analyticsObject = s.Find("Managers/Analytics");
  if (auto* analytics =
          analyticsObject ? screens::GDPRPage::Alive<OurAnalytics>(s, analyticsObject->handle()) : nullptr) {
    if (screens::GDPRPage::Accepted(*ctx.services.settings)) analytics->GrantConsent();
    gdpr.OnAcceptedCall(*analytics, &OurAnalytics::GrantConsent);
  }
  return page;
}

}  // namespace scene
