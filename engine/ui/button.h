#pragma once
// Button: a click is a press and a release over the same button while it is interactable. The graphic
// on the button's own object is tinted to show hover, press and the disabled look.
#include <functional>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace eng {

class GameObject;

// A button's click listeners. A listener may take the clicked button's object, which lets a listener
// set on a template find the copy's own components after the template is instantiated.
class ClickEvent {
 public:
  void AddListener(std::function<void()> fn);
  void AddListener(std::function<void(GameObject&)> fn);
  void RemoveAllListeners() { listeners_.RemoveAllListeners(); }
  size_t listenerCount() const { return listeners_.listenerCount(); }
  void Invoke(GameObject& self) const { listeners_.Invoke(self); }

 private:
  UiEvent<GameObject&> listeners_;
};

class Button : public Cloneable<Button, Selectable> {
 public:
  ClickEvent onClick;
  // Clicks the button as the pointer would: nothing when it is not interactable.
  void Click();

 protected:
  void OnClick() override;
};

}  // namespace eng
