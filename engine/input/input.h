#pragma once
// Pointer, touch and key state of the current frame. Events are fed in (by the window's event pump
// or by the automation driver) and take effect at the next BeginFrame(), which computes the edges:
// down this frame, held, up this frame. Screen coordinates are pixels, origin bottom-left.
// The primary pointer is mouse button 0, or the first touch when fingers are down.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

struct InputEvent;

class Input {
 public:
  // --- feeding (applied at the next BeginFrame) ---
  void FeedPointerMove(float x, float y);
  void FeedMouseButton(int button, bool down);
  enum class TouchAction { Down, Move, Up, Cancel };
  void FeedTouch(int id, TouchAction action, float x, float y);
  // Key names as the game uses them: "Space", "N", "K", "J", "Escape", "Backspace", "Return", ...
  void FeedKey(std::string_view name, bool down);
  void FeedText(std::string_view utf8);
  // Mouse wheel turned by `notches` (away from the player positive; fractions from precise wheels).
  void FeedWheel(float notches);

  // The same as the Feed calls above, from a recorded event (a session replay).
  void Feed(const InputEvent& e);
  // Called with every event as it takes effect, in BeginFrame, in order: what a session recorder
  // writes. Empty to stop.
  void SetEventObserver(std::function<void(const InputEvent&)> observer) { observer_ = std::move(observer); }

  // Applies the queued events; called first thing in every frame.
  void BeginFrame();
  // Decides, after the interface has read this frame's pointer, whether the rest of the frame sees it:
  // while a modal screen is up the game reads an idle pointer (no buttons, edges, touches, movement or
  // wheel). A press that was held back stays held back until it has been released, its release
  // included, so a screen closed under the finger lets no half press through. The interface calls
  // this every frame.
  void HoldBackPointer(bool modalShown);
  // True when the game reads an idle pointer for the rest of this frame.
  bool pointerHeldBack() const { return heldBack_; }

  // --- reading ---
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  glm::vec2 mousePosition() const { return pointer_; }
  // Movement of the pointer this frame.
  glm::vec2 pointerDelta() const { return heldBack_ ? glm::vec2(0.0f) : pointerDelta_; }
  const std::vector<Touch>& touches() const;
  int touchCount() const { return int(touches().size()); }
  bool GetKey(std::string_view name) const;
  bool GetKeyDown(std::string_view name) const;
  bool GetKeyUp(std::string_view name) const;
  // "Mouse X" / "Mouse Y": pointer movement this frame in pixels × 0.1; other names read 0.
  float GetAxis(std::string_view name) const;
  // Text typed this frame (UTF-8).
  const std::string& textInput() const { return text_; }
  bool anyKeyDown() const { return !keysDown_.empty(); }
  // Developer shortcuts (pay coins, skip a customer, dip at once): GetKeyDown for the given key, but only
  // while debug keys are enabled — by the program's --dev flag or the automation driver, never for players.
  bool GetDebugKeyDown(std::string_view name) const { return debugKeys_ && GetKeyDown(name); }
  void SetDebugKeysEnabled(bool on) { debugKeys_ = on; }
  bool debugKeysEnabled() const { return debugKeys_; }
  // Wheel notches turned this frame (away from the player positive).
  float wheelDelta() const { return heldBack_ ? 0.0f : wheel_; }

 private:
  struct Event {
    enum class Type { Move, Button, Touch, Key, Text, Wheel } type;
    int code = 0;  // button, touch id
    bool down = false;
    TouchAction touchAction = TouchAction::Down;
    glm::vec2 pos{0.0f};  // position; x holds the notches of a wheel event
    std::string text;     // key name or typed text
  };
  void Apply(const Event& e);
  static InputEvent ToInputEvent(const Event& e);
  void SetButton(int button, bool down);

  std::vector<Event> queue_;
  glm::vec2 pointer_{0.0f};
  glm::vec2 framePointerStart_{0.0f};
  glm::vec2 pointerDelta_{0.0f};
  uint32_t held_ = 0, down_ = 0, up_ = 0;  // bit per mouse button (0..7)
  bool mouseHeld_ = false;                 // the real mouse button 0, apart from touch emulation
  std::vector<Touch> touches_;
  std::set<std::string, std::less<>> keysHeld_, keysDown_, keysUp_;
  std::string text_;
  bool debugKeys_ = false;
  float wheel_ = 0.0f;
  bool heldBack_ = false;    // this frame's pointer is hidden from the game
  bool swallowing_ = false;  // a press began under a modal screen and has not ended yet
  std::function<void(const InputEvent&)> observer_;
};

// One input event as fed to Input, for recording and replaying a session.
struct InputEvent {
  enum class Type { Move, Button, Touch, Key, Text, Wheel } type = Type::Move;
  int code = 0;  // mouse button or touch id
  bool down = false;
  Input::TouchAction touchAction = Input::TouchAction::Down;
  glm::vec2 pos{0.0f};  // pointer or touch position; x holds the notches of a wheel turn
  std::string text;     // key name or typed text
};

}  // namespace eng
