/*
 * Keeps the terms page up until a stored flag says they were accepted. The page hides itself at
 * start if the flag is set; otherwise the accept button stores it, runs the bound handlers and
 * hides the page.
 */
#include "ui/gdpr_page.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "engine/platform/url_opener.h"

namespace screens {

bool GDPRPage::Accepted(const eng::Settings& s) { return s.GetInt(kAcceptedTermsKey, 0) == 1; }

void GDPRPage::OnStart() {
  ENG_ASSERT(settings != nullptr, "GDPRPage needs its settings store set before the scene build ends");
  if (Accepted(*settings)) gameObject().SetActive(false);
}

void GDPRPage::AcceptedTerms() {
  ENG_ASSERT(settings != nullptr, "GDPRPage needs its settings store set before the scene build ends");
  // Stored before the handlers run, so one that asks Accepted() already gets true.
  settings->SetInt(kAcceptedTermsKey, 1);
  // A copy: a handler may change the list.
  const auto handlers = onAcceptedTerms;
  for (const auto& h : handlers) {
    // Calling an empty std::function would throw.
    if (h) h();
  }
  gameObject().SetActive(false);
}

void GDPRPage::OpenLink() {
  if (termsUrl.empty()) {
    eng::LogWarn("ui", "no terms address in the deployment settings; the link opens nothing");
    return;
  }
  if (auto* opener = scene().GetService<eng::UrlOpener>()) {
    opener->Open(termsUrl);
  } else {
    eng::LogWarn("ui", "no URL opener in this program; the terms are not opened");
  }
}

}  // namespace screens
