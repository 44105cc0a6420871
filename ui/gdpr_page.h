#pragma once
// The terms page: shown at start until the player accepts the terms once. Accepting stores
// "AcceptedTerms" = 1, calls the bound handlers and hides the page; at every later start the page is
// hidden before its first frame. The link opens the terms document in the browser.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace eng {
class Settings;
}

namespace screens {

class GDPRPage : public eng::Component {
 public:
  static constexpr const char* kAcceptedTermsKey = "AcceptedTerms";

  // Called once, in order, when the player accepts (the scene binds them).
  std::vector<std::function<void()>> onAcceptedTerms;
  // Binds `method` of a component elsewhere in the scene to the acceptance for as long as that
  // component lives: the handler finds it through its object's handle when the player accepts, and
  // does nothing once the object (or the component) is gone. A component that gives way to another
  // game's instance destroys its own object, so a raw pointer kept here would outlive it.
  template <class T>
  void OnAcceptedCall(T& owner, void (T::*method)()) {
    onAcceptedTerms.push_back([&s = owner.scene(), h = owner.gameObject().handle(), method] {
      if (T* c = Alive<T>(s, h)) (c->*method)();
    });
  }
  // The component T on the object `h` while that object lives and is not being destroyed; else null.
  template <class T>
  static T* Alive(const eng::Scene& s, eng::ObjectHandle h) {
    eng::GameObject* o = s.Get(h);
    return o && !o->destroyed() ? o->GetComponent<T>() : nullptr;
  }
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
