/*
 * Calls a button's listeners with the button's own object, wrapping callbacks that take no
 * argument so both kinds sit in one listener list.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"

namespace eng {

void ClickEvent::AddListener(std::function<void()> fn) {
  if (fn) listeners_.AddListener([fn = std::move(fn)](GameObject&) { fn(); });
}

void ClickEvent::AddListener(std::function<void(GameObject&)> fn) { listeners_.AddListener(std::move(fn)); }

void Button::Click() {
  if (interactable && isActiveAndEnabled()) OnClick();
}

void Button::OnClick() { onClick.Invoke(gameObject()); }

}  // namespace eng
