#pragma once
// The terms page: shown at start until the player accepts the terms once. Accepting stores
// "AcceptedTerms" = 1, calls the bound handlers and hides the page; at every later start the page is
// hidden before its first frame. The link opens the terms document in the browser.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace eng {
class Settings;
}

namespace screens {

class GDPRPage : public eng::Component {
 public:
  static constexpr const char* kAcceptedTermsKey = "AcceptedTerms";

  // Called once, in order, when the player accepts (the scene binds them).
  std::vector<std::function<void()>> onAcceptedTerms;
  // Stored settings ("AcceptedTerms"); set by the scene before the build ends. Not owned.
  eng::Settings* settings = nullptr;
  // The terms document's address, from the deployment settings; empty: the link opens nothing.
  std::string termsUrl;

  // The accept button.
  void AcceptedTerms();
  // The link to the terms document; the page stays shown.
  void OpenLink();

  // True once the terms are accepted on this device.
  static bool Accepted(const eng::Settings& settings);

 protected:
  void OnStart() override;
};

}  // namespace screens
