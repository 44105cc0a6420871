/*
 * Turns queued input events into the pointer, button, touch, key, text and wheel state of one
 * frame. The Feed methods only append to a queue; BeginFrame clears the previous frame's edges,
 * replays the queue in order through Apply and then works out the pointer movement.
 * HoldBackPointer runs after that, because BeginFrame resets the flag it sets, and the pointer
 * getters read as idle while that flag is on. Keys and text are not affected by it.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace eng {

void Input::FeedPointerMove(float x, float y) {
  Event e{Event::Type::Move};
  e.pos = {x, y};
  queue_.push_back(std::move(e));
}

void Input::FeedMouseButton(int button, bool down) {
  Event e{Event::Type::Button};
  e.code = button;
  e.down = down;
  queue_.push_back(std::move(e));
}

void Input::FeedTouch(int id, TouchAction action, float x, float y) {
  Event e{Event::Type::Touch};
  e.code = id;
  e.touchAction = action;
  e.pos = {x, y};
  queue_.push_back(std::move(e));
}

void Input::FeedKey(std::string_view name, bool down) {
  Event e{Event::Type::Key};
  e.down = down;
  // The event owns a copy, since the caller's view may be gone by the time BeginFrame reads the
  // queue.
  e.text = std::string(name);
  queue_.push_back(std::move(e));
}

void Input::FeedText(std::string_view utf8) {
  Event e{Event::Type::Text};
  e.text = std::string(utf8);
  queue_.push_back(std::move(e));
}

void Input::FeedWheel(float notches) {
  Event e{Event::Type::Wheel};
  e.pos = {notches, 0.0f};
  queue_.push_back(std::move(e));
}

// Records an edge only when the held state really changes, so a repeated down or a stray up does
// nothing. A press and release within one frame leave the bit set in both down_ and up_ but clear
// in held_, so a quick click is still seen.
void Input::SetButton(int button, bool down) {
  if (button < 0 || button > 7) return;
  const uint32_t bit = 1u << button;
  if (down && !(held_ & bit)) {
    held_ |= bit;
    down_ |= bit;
  } else if (!down && (held_ & bit)) {
    held_ &= ~bit;
    up_ |= bit;
  }
}

void Input::Apply(const Event& e) {
  switch (e.type) {
    case Event::Type::Move: pointer_ = e.pos; break;
    case Event::Type::Button:
      // Remembered separately so that lifting a finger does not release button 0 while the mouse
      // itself still holds it.
      if (e.code == 0) mouseHeld_ = e.down;
      SetButton(e.code, e.down);
      break;
    case Event::Type::Touch: {
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.code; });
      // Worked out before the push_back below, which would make the list non-empty and invalidate
      // the iterator.
      const bool primary = touches_.empty() || (it != touches_.end() && it == touches_.begin());
      if (e.touchAction == TouchAction::Down) {
        if (it == touches_.end()) {
          touches_.push_back(Touch{e.code, e.pos, {0, 0}, TouchPhase::Began});
        } else {
          it->position = e.pos;
          it->phase = TouchPhase::Began;
        }
      } else if (it != touches_.end()) {
        // Adds up over the frame: moves from x 10 to 13 and then to 18 give 3 + 5 = 8.
        it->deltaPosition += e.pos - it->position;
        it->position = e.pos;
        if (e.touchAction == TouchAction::Move) {
          // A finger that lands and moves in the same frame still reports Began, so its start is
          // not lost.
          if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        } else {
          it->phase = e.touchAction == TouchAction::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        }
      }
      // The first finger drives the primary pointer, as a mouse would. A finger landing is not a
      // movement: the pointer jumps there without adding to this frame's "Mouse X"/"Mouse Y".
      if (primary) {
        // Must run before pointer_ changes. With a start of 100, a pointer at 110 and a finger
        // landing at 300, the start becomes 290, so the 10 pixels already moved survive and the
        // jump does not count.
        if (e.touchAction == TouchAction::Down) framePointerStart_ += e.pos - pointer_;
        pointer_ = e.pos;
        if (e.touchAction == TouchAction::Down) SetButton(0, true);
        if (e.touchAction == TouchAction::Up || e.touchAction == TouchAction::Cancel) {
          if (!mouseHeld_) SetButton(0, false);
        }
      }
      break;
    }
    case Event::Type::Key:
      if (e.down) {
        // A repeated down for a held key inserts nothing, so it raises no new edge.
        if (keysHeld_.insert(e.text).second) keysDown_.insert(e.text);
      } else if (keysHeld_.erase(e.text)) {
        keysUp_.insert(e.text);
      }
      break;
    case Event::Type::Text: text_ += e.text; break;
    case Event::Type::Wheel: wheel_ += e.pos.x; break;
  }
}

InputEvent Input::ToInputEvent(const Event& e) {
  InputEvent out;
  switch (e.type) {
    case Event::Type::Move: out.type = InputEvent::Type::Move; break;
    case Event::Type::Button: out.type = InputEvent::Type::Button; break;
    case Event::Type::Touch: out.type = InputEvent::Type::Touch; break;
    case Event::Type::Key: out.type = InputEvent::Type::Key; break;
    case Event::Type::Text: out.type = InputEvent::Type::Text; break;
    case Event::Type::Wheel: out.type = InputEvent::Type::Wheel; break;
  }
  out.code = e.code;
  out.down = e.down;
  out.touchAction = e.touchAction;
  out.pos = e.pos;
  out.text = e.text;
  return out;
}

// Inverse of ToInputEvent; replayed events go through the same queue and also reach the observer.
void Input::Feed(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::Move: FeedPointerMove(e.pos.x, e.pos.y); break;
    case InputEvent::Type::Button: FeedMouseButton(e.code, e.down); break;
    case InputEvent::Type::Touch: FeedTouch(e.code, e.touchAction, e.pos.x, e.pos.y); break;
    case InputEvent::Type::Key: FeedKey(e.text, e.down); break;
    case InputEvent::Type::Text: FeedText(e.text); break;
    case InputEvent::Type::Wheel: FeedWheel(e.pos.x); break;
  }
}

void Input::BeginFrame() {
  heldBack_ = false;
  down_ = up_ = 0;
  keysDown_.clear();
  keysUp_.clear();
  text_.clear();
  wheel_ = 0.0f;
  // Touches that ended last frame are gone; the others start this frame without movement.
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
      touches_.end());
  for (Touch& t : touches_) {
    t.deltaPosition = {0, 0};
    t.phase = TouchPhase::Stationary;
  }
  // Taken before the queue is applied, as a landing finger shifts it.
  framePointerStart_ = pointer_;
  for (const Event& e : queue_) {
    Apply(e);
    // The observer must not call a Feed method: growing queue_ here would invalidate this loop.
    if (observer_) observer_(ToInputEvent(e));
  }
  queue_.clear();
  pointerDelta_ = pointer_ - framePointerStart_;
}

// Example: a finger held as the modal closes keeps swallowing_ set, so the pointer stays hidden.
// On the release frame pressing is false but ending is true, so that frame is hidden too, and the
// next one is visible.
void Input::HoldBackPointer(bool modalShown) {
  bool pressing = held_ != 0, ending = up_ != 0;
  for (const Touch& t : touches_) {
    const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    pressing = pressing || !ended;
    ending = ending || ended;
  }
  if (modalShown) {
    swallowing_ = pressing;
    heldBack_ = true;
    return;
  }
  heldBack_ = swallowing_ && (pressing || ending);
  if (!pressing) swallowing_ = false;  // released: the next press is the game's
}

const std::vector<Touch>& Input::touches() const {
  // A static empty list, so the returned reference stays valid.
  static const std::vector<Touch> kNone;
  return heldBack_ ? kNone : touches_;
}

// The range check comes before the shift, which is undefined for a negative count.
bool Input::GetMouseButton(int b) const { return !heldBack_ && b >= 0 && b < 8 && (held_ >> b) & 1u; }
bool Input::GetMouseButtonDown(int b) const { return !heldBack_ && b >= 0 && b < 8 && (down_ >> b) & 1u; }
bool Input::GetMouseButtonUp(int b) const { return !heldBack_ && b >= 0 && b < 8 && (up_ >> b) & 1u; }
bool Input::GetKey(std::string_view n) const { return keysHeld_.find(n) != keysHeld_.end(); }
bool Input::GetKeyDown(std::string_view n) const { return keysDown_.find(n) != keysDown_.end(); }
bool Input::GetKeyUp(std::string_view n) const { return keysUp_.find(n) != keysUp_.end(); }

float Input::GetAxis(std::string_view name) const {
  // Goes through pointerDelta(), so it reads 0 while held back; a 25 pixel move gives 2.5.
  if (name == "Mouse X") return pointerDelta().x * 0.1f;
  if (name == "Mouse Y") return pointerDelta().y * 0.1f;
  return 0.0f;
}

}  // namespace eng
