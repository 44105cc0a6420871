#pragma once
// Touch gestures: pan, pinch-scale and rotate recognisers fed by the frame's touches, or by the mouse
// on a desktop. The scene owns one GestureHost and runs it once per frame after the interface events
// and before component updates; each recogniser calls its state-update handler from there.
//
// A recogniser goes Possible → Began → Executing … → Ended (its touch count fell below the minimum)
// or Cancelled (a touch was cancelled, the count rose above the maximum, or it was disabled), then
// back to Possible silently. The handler is called on every state update: once on Began (neutral
// deltas), once per Executing frame in which something changed, once on Ended or Cancelled (neutral
// deltas). Deltas are "since the last update", so the Executing updates add up to the whole gesture.
//
// Two recognisers are active together only when their pair was allowed (AllowTogether); otherwise
// the one that began first owns the fingers and the other waits in Possible until it ends.
//
// Mouse: while no finger is down, a held left button is one finger at the pointer (so a pan with a
// minimum of 1 follows a left drag); each wheel notch is one pinch update of kWheelScalePerNotch
// (up grows); a right drag turns by kRightDragRadiansPerPixel per pixel of horizontal movement
// (rightward = clockwise), and Q / E held turn at kKeyTurnRadiansPerSecond (Q counter-clockwise).
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

namespace eng {

class Input;
class GestureHost;

enum class GestureState { Possible, Began, Executing, Ended, Cancelled };

// Zero means the kind's default: touches 1..unlimited for a pan, 2..unlimited for pinch and rotate;
// threshold 0 px for a pan (begins as soon as enough fingers are down), 4 px of change of the finger
// distance for a pinch, 0.05 rad for a rotation.
struct GestureDesc {
  int minTouches = 0;
  int maxTouches = 0;
  float threshold = 0.0f;
};

// Base of the three recognisers. Made by the code that uses it and registered with a host; it
// unregisters itself when destroyed, so a component can hold it for its own life.
class Gesture {
 public:
  using Handler = std::function<void(Gesture&)>;
  Gesture(const Gesture&) = delete;
  Gesture& operator=(const Gesture&) = delete;
  virtual ~Gesture();

  GestureState state() const { return state_; }
  // True in Began and Executing: the recogniser holds the fingers.
  bool active() const { return state_ == GestureState::Began || state_ == GestureState::Executing; }
  // Called on every state update (see the file comment); replaces the previous handler.
  void SetStateUpdateHandler(Handler handler) { handler_ = std::move(handler); }
  void SetMinTouches(int n) { minTouches_ = n; }
  void SetMaxTouches(int n) { maxTouches_ = n; }  // 0: no limit
  int minTouches() const { return minTouches_; }
  int maxTouches() const { return maxTouches_; }
  // A disabled recogniser ignores input and holds no fingers; disabling an active one cancels it.
  void SetEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  // Centroid of the recogniser's fingers (or the mouse pointer), screen pixels, origin bottom-left.
  // Valid from Began to Ended/Cancelled; it keeps the last value afterwards.
  glm::vec2 focus() const { return focus_; }
  // Fingers taking part now (the mouse counts as the number it stands for).
  int touchCount() const { return touchCount_; }

 protected:
  enum class Kind { Pan, Scale, Rotate };
  Gesture(Kind kind, const GestureDesc& desc);

 private:
  friend class GestureHost;
  struct Measure {
    glm::vec2 focus{0.0f};
    float distance = 0.0f;  // between the first two fingers
    float angle = 0.0f;     // of the line from the first finger to the second, radians
  };
  void Notify(GestureState s);
  void ClearDeltas();

  Kind kind_;
  GestureHost* host_ = nullptr;
  Handler handler_;
  GestureState state_ = GestureState::Possible;
  int minTouches_, maxTouches_;
  float threshold_;
  bool enabled_ = true;
  bool byMouse_ = false;      // the active gesture is played by the mouse, not by fingers
  std::vector<int> tracked_;  // finger ids seen last frame, in landing order
  Measure start_, last_;      // where the fingers were when tracking began, and at the last update
  glm::vec2 focus_{0.0f};
  int touchCount_ = 0;

 protected:
  glm::vec2 deltaPosition_{0.0f};
  float deltaScale_ = 1.0f;
  float deltaRotation_ = 0.0f;
};

// One- or more-finger drag.
class PanGesture : public Gesture {
 public:
  explicit PanGesture(const GestureDesc& desc = {}) : Gesture(Kind::Pan, desc) {}
  // Movement of the focus since the last update, screen pixels (up and right positive).
  glm::vec2 deltaPosition() const { return deltaPosition_; }
};

// Two fingers moving apart or together.
class ScaleGesture : public Gesture {
 public:
  explicit ScaleGesture(const GestureDesc& desc = {}) : Gesture(Kind::Scale, desc) {}
  // Factor of the finger distance since the last update: > 1 apart, < 1 together, 1 none.
  float deltaScale() const { return deltaScale_; }
};

// Two fingers turning about each other.
class RotateGesture : public Gesture {
 public:
  explicit RotateGesture(const GestureDesc& desc = {}) : Gesture(Kind::Rotate, desc) {}
  // Turn since the last update in radians, counter-clockwise on screen positive.
  float deltaRotation() const { return deltaRotation_; }
};

class GestureHost {
 public:
  static constexpr float kWheelScalePerNotch = 1.1f;
  static constexpr float kRightDragRadiansPerPixel = 3.14159265f / 360.0f;  // 180 px = a quarter turn
  static constexpr float kKeyTurnRadiansPerSecond = 3.14159265f / 2.0f;

  GestureHost() = default;
  GestureHost(const GestureHost&) = delete;
  GestureHost& operator=(const GestureHost&) = delete;
  // Recognisers still registered stay alive (their owners hold them) but are detached.
  ~GestureHost();

  // Registers `g` (not owned) until it is destroyed or removed; recognisers run in this order.
  void Add(Gesture& g);
  void Remove(Gesture& g);
  // Lets `a` and `b` be active at the same time (symmetric).
  void AllowTogether(const Gesture& a, const Gesture& b);
  bool AllowedTogether(const Gesture& a, const Gesture& b) const;
  // Touches and mouse presses that land where `ignore` returns true (screen pixels) take no part in
  // gestures, e.g. presses on interface buttons. Null (the default) ignores nothing.
  void SetIgnoreFilter(std::function<bool(glm::vec2)> ignore) { ignore_ = std::move(ignore); }

  // Runs every recogniser on this frame's input; `dt` (seconds) times the Q / E turn.
  void Update(const Input& input, float dt);

 private:
  static constexpr int kMouseFinger = -1;  // the id of the left button's stand-in finger
  struct Finger {
    int id;
    glm::vec2 pos;
    bool cancelled;
  };
  void Gather(const Input& input);
  void RunFingers(Gesture* g, bool useFingers);
  void RunMouse(Gesture* g, const Input& input, float dt);
  bool CanBegin(const Gesture& g) const;
  Gesture::Measure MeasureOf(const std::vector<const Finger*>& live) const;
  bool SetDeltas(Gesture& g, const Gesture::Measure& from, const Gesture::Measure& to) const;
  bool PastThreshold(const Gesture& g, const Gesture::Measure& from, const Gesture::Measure& to) const;
  // Reports state `s` to g's handler; false if the handler destroyed g. Ended and Cancelled go back
  // to Possible afterwards.
  bool Fire(Gesture* g, GestureState s);
  static void Reset(Gesture& g);

  std::vector<Gesture*> gestures_;  // null holes while Update runs
  std::vector<std::pair<const Gesture*, const Gesture*>> together_;
  std::function<bool(glm::vec2)> ignore_;
  std::vector<Finger> fingers_;                      // this frame's fingers (real, or the left button's), filtered
  std::vector<int> ignoredIds_;                      // fingers that landed on an ignored place, until they lift
  bool leftIgnored_ = false, rightIgnored_ = false;  // a held mouse button landed on an ignored place
  bool anyRealTouch_ = false;
  bool updating_ = false;
};

}  // namespace eng
