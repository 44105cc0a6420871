#pragma once
// Tweens of interface elements on top of the engine's tween manager.
#include <glm/vec2.hpp>

#include "engine/core/tween.h"

namespace eng {

class Component;
class RectTransform;

// Moves `rect`'s anchored position to `to` over `duration` seconds (default easing, as every tween).
// The tween belongs to `owner` (may be null) and ends with the element's object. With `snapping` the
// position is rounded to whole units each frame.
TweenRef TweenAnchoredPosition(Component* owner, RectTransform& rect, glm::vec2 to, float duration,
                               bool snapping = false);

}  // namespace eng
