/*
 * Turns each frame's touches, or the mouse when there are none, into pan, pinch and rotate
 * updates. Update first has Gather build one filtered finger list, then passes it through the
 * registered recognisers in order, using RunFingers for fingers and RunMouse for the wheel, right
 * button and Q / E. Both paths measure against stored positions, ask CanBegin before starting, and
 * report through Fire, which calls the handler and then resets a finished recogniser. Handlers may
 * remove or destroy recognisers in the middle of a pass, so pointers are looked up again after a
 * call and list holes are compacted at the end.
 */
#include "engine/input/gestures.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// Angle difference folded into (-pi, pi], so a turn across the ±pi line is not read as a full turn.
float WrapAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  // A twist from 3.1 to -3.1 gives -6.2, which comes out as about 0.083: a small counter-clockwise
  // step.
  return a;
}

}  // namespace

// --- Gesture ---

Gesture::Gesture(Kind kind, const GestureDesc& desc)
    : kind_(kind),
      minTouches_(desc.minTouches > 0 ? desc.minTouches
                  : kind == Kind::Pan ? 1
                                      : 2),
      maxTouches_(std::max(desc.maxTouches, 0)),
      threshold_(desc.threshold > 0.0f ? desc.threshold
                 : kind == Kind::Pan   ? 0.0f
                 : kind == Kind::Scale ? 4.0f
                                       : 0.05f) {}

// Unregistering here keeps the host from holding a dangling pointer in its list or its allowed
// pairs.
Gesture::~Gesture() {
  if (host_) host_->Remove(*this);
}

void Gesture::ClearDeltas() {
  deltaPosition_ = {0.0f, 0.0f};
  deltaScale_ = 1.0f;
  deltaRotation_ = 0.0f;
}

// The state is stored before the call so that the handler reads the new one from state().
void Gesture::Notify(GestureState s) {
  state_ = s;
  if (handler_) handler_(*this);
}

// Only an active recogniser reports Cancelled; an idle one is reset silently. Clearing the tracked
// ids makes a re-enabled recogniser measure from where the fingers are then.
void Gesture::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled && active()) {
    ClearDeltas();
    Notify(GestureState::Cancelled);
  }
  if (!enabled) {
    state_ = GestureState::Possible;
    tracked_.clear();
    byMouse_ = false;
    touchCount_ = 0;
  }
}

// --- GestureHost ---

GestureHost::~GestureHost() {
  // A recogniser may outlive its host; clearing the back pointer stops its destructor from calling
  // into a dead one.
  for (Gesture* g : gestures_)
    if (g) g->host_ = nullptr;
}

// Adding twice to the same host does nothing. Moving from another host drops the pairs allowed
// there.
void GestureHost::Add(Gesture& g) {
  if (g.host_ == this) return;
  if (g.host_) g.host_->Remove(g);
  g.host_ = this;
  gestures_.push_back(&g);
}

void GestureHost::Remove(Gesture& g) {
  if (g.host_ != this) return;
  g.host_ = nullptr;
  // Removal while Update runs (a handler destroying its recogniser) leaves a hole filled afterwards.
  std::replace(gestures_.begin(), gestures_.end(), &g, static_cast<Gesture*>(nullptr));
  if (!updating_) gestures_.erase(std::remove(gestures_.begin(), gestures_.end(), nullptr), gestures_.end());
  // Pairs are raw addresses, so they go too; otherwise a later recogniser at the same address
  // would inherit the permission.
  together_.erase(std::remove_if(together_.begin(), together_.end(),
                                 [&](const auto& p) { return p.first == &g || p.second == &g; }),
                  together_.end());
}

void GestureHost::AllowTogether(const Gesture& a, const Gesture& b) {
  if (!AllowedTogether(a, b)) together_.emplace_back(&a, &b);
}

bool GestureHost::AllowedTogether(const Gesture& a, const Gesture& b) const {
  return std::any_of(together_.begin(), together_.end(), [&](const auto& p) {
    return (p.first == &a && p.second == &b) || (p.first == &b && p.second == &a);
  });
}

// The state is read live, so when two recognisers could begin in one frame, the one registered
// first wins and blocks the other.
bool GestureHost::CanBegin(const Gesture& g) const {
  for (const Gesture* o : gestures_)
    if (o && o != &g && o->enabled_ && o->active() && !AllowedTogether(g, *o)) return false;
  return true;
}

void GestureHost::Gather(const Input& input) {
  fingers_.clear();
  anyRealTouch_ = input.touchCount() > 0;
  auto ignoredAt = [&](glm::vec2 p) { return ignore_ && ignore_(p); };
  if (anyRealTouch_) {
    std::vector<int> stillIgnored;
    for (const Touch& t : input.touches()) {
      const bool gone = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      bool ignored = std::find(ignoredIds_.begin(), ignoredIds_.end(), t.id) != ignoredIds_.end();
      // The filter is asked only when a finger lands. One that landed on an ignored place stays
      // ignored wherever it slides, and one that landed elsewhere keeps counting over a button.
      if (t.phase == TouchPhase::Began) ignored = ignoredAt(t.position);
      if (ignored) {
        if (!gone) stillIgnored.push_back(t.id);
        continue;
      }
      if (t.phase == TouchPhase::Ended) continue;
      // A lifted finger is left out at once, but a cancelled one is kept and flagged so that
      // RunFingers can report Cancelled rather than Ended.
      fingers_.push_back({t.id, t.position, t.phase == TouchPhase::Canceled});
    }
    ignoredIds_ = std::move(stillIgnored);
    return;
  }
  ignoredIds_.clear();
  if (input.GetMouseButtonDown(0)) leftIgnored_ = ignoredAt(input.mousePosition());
  if (input.GetMouseButtonDown(1)) rightIgnored_ = ignoredAt(input.mousePosition());
  if (input.GetMouseButton(0) && !leftIgnored_) fingers_.push_back({kMouseFinger, input.mousePosition(), false});
}

// The focus averages all fingers, while distance and angle use only the first two. With fewer than
// two, both stay 0.
Gesture::Measure GestureHost::MeasureOf(const std::vector<const Finger*>& live) const {
  Gesture::Measure m;
  for (const Finger* f : live) m.focus += f->pos;
  if (!live.empty()) m.focus /= float(live.size());
  if (live.size() >= 2) {
    const glm::vec2 d = live[1]->pos - live[0]->pos;
    m.distance = std::sqrt(d.x * d.x + d.y * d.y);
    m.angle = std::atan2(d.y, d.x);
  }
  return m;
}

// Sets g's deltas from `from` to `to`; true if anything changed.
bool GestureHost::SetDeltas(Gesture& g, const Gesture::Measure& from, const Gesture::Measure& to) const {
  g.ClearDeltas();
  switch (g.kind_) {
    case Gesture::Kind::Pan: g.deltaPosition_ = to.focus - from.focus; return g.deltaPosition_ != glm::vec2(0.0f);
    case Gesture::Kind::Scale:
      g.deltaScale_ = from.distance > 0.0f ? to.distance / from.distance : 1.0f;
      return g.deltaScale_ != 1.0f;
    case Gesture::Kind::Rotate:
      // With both fingers on one point the line between them has no direction, so no turn is
      // reported.
      g.deltaRotation_ = from.distance > 0.0f && to.distance > 0.0f ? WrapAngle(to.angle - from.angle) : 0.0f;
      return g.deltaRotation_ != 0.0f;
  }
  return false;
}

// Compares with the start of tracking, not the last frame, so slow movement adds up. A threshold
// of 0 passes without any movement.
bool GestureHost::PastThreshold(const Gesture& g, const Gesture::Measure& from, const Gesture::Measure& to) const {
  switch (g.kind_) {
    case Gesture::Kind::Pan: {
      const glm::vec2 d = to.focus - from.focus;
      return std::sqrt(d.x * d.x + d.y * d.y) >= g.threshold_;
    }
    case Gesture::Kind::Scale: return std::fabs(to.distance - from.distance) >= g.threshold_;
    case Gesture::Kind::Rotate: return std::fabs(WrapAngle(to.angle - from.angle)) >= g.threshold_;
  }
  return false;
}

bool GestureHost::Fire(Gesture* g, GestureState s) {
  g->Notify(s);
  // Only the pointer's value is compared, because g may already be freed. Remove has blanked its
  // entry by then, so a missing pointer means it must not be touched.
  if (std::find(gestures_.begin(), gestures_.end(), g) == gestures_.end()) return false;  // destroyed
  if (s == GestureState::Ended || s == GestureState::Cancelled) Reset(*g);
  return true;
}

void GestureHost::Reset(Gesture& g) {
  g.state_ = GestureState::Possible;
  g.tracked_.clear();
  g.byMouse_ = false;
  g.touchCount_ = 0;
}

void GestureHost::RunFingers(Gesture* g, bool useFingers) {
  std::vector<const Finger*> live;
  std::vector<int> ids;
  bool cancelledTracked = false;
  if (useFingers) {
    for (const Finger& f : fingers_) {
      if (f.cancelled) {
        cancelledTracked |= std::find(g->tracked_.begin(), g->tracked_.end(), f.id) != g->tracked_.end();
        continue;
      }
      live.push_back(&f);
      ids.push_back(f.id);
    }
  }
  const int count = int(live.size());
  const bool inRange = count >= g->minTouches_ && (g->maxTouches_ == 0 || count <= g->maxTouches_);
  const Gesture::Measure m = MeasureOf(live);

  if (g->active()) {
    // Tested before the minimum, since a cancelled finger also lowers the count and would
    // otherwise be reported as Ended.
    if (cancelledTracked || (g->maxTouches_ > 0 && count > g->maxTouches_)) {
      g->ClearDeltas();
      Fire(g, GestureState::Cancelled);
    } else if (count < g->minTouches_) {
      g->ClearDeltas();
      Fire(g, GestureState::Ended);
    } else if (ids != g->tracked_) {
      // A finger joined or left: measure from the new set instead of reporting the centroid's jump.
      g->tracked_ = ids;
      g->last_ = m;
      g->focus_ = m.focus;
      g->touchCount_ = count;
    } else if (SetDeltas(*g, g->last_, m)) {
      // Stored before Fire, because the handler reads the focus and may destroy g.
      g->last_ = m;
      g->focus_ = m.focus;
      Fire(g, GestureState::Executing);
    }
    return;
  }

  if (!inRange || count == 0) {
    // Forgetting the ids forces a new start point the next time the count is in range, even with
    // the same fingers.
    g->tracked_.clear();
    return;
  }
  if (ids != g->tracked_) {
    g->tracked_ = ids;
    g->start_ = m;
  }
  if (!PastThreshold(*g, g->start_, m)) return;
  if (!CanBegin(*g)) {
    g->start_ = m;  // measure afresh once the owner lets go, so nothing of its gesture carries over
    return;
  }
  g->byMouse_ = false;
  g->focus_ = m.focus;
  g->touchCount_ = count;
  g->ClearDeltas();
  if (!Fire(g, GestureState::Began)) return;
  if (!g->active()) return;  // the handler disabled it
  g->last_ = m;
  // Hands over the movement spent reaching the threshold. A pinch starting at 100 px and now at
  // 106 gets Began with 1.0, then Executing with 1.06 in the same frame.
  if (SetDeltas(*g, g->start_, m)) Fire(g, GestureState::Executing);
}

void GestureHost::RunMouse(Gesture* g, const Input& input, float dt) {
  bool engaged = false;
  float amount = 0.0f;  // scale factor or turn
  if (g->kind_ == Gesture::Kind::Scale) {
    engaged = input.wheelDelta() != 0.0f;
    // Two notches up give 1.21, one down about 0.91. A frame without wheel movement is not
    // engaged, so it ends the pinch.
    amount = std::pow(kWheelScalePerNotch, input.wheelDelta());
  } else {
    if (input.GetMouseButton(1) && !rightIgnored_) {
      engaged = true;
      // The frame the button goes down may carry a jump to where it was pressed; that is no turn.
      if (!input.GetMouseButtonDown(1)) amount -= input.pointerDelta().x * kRightDragRadiansPerPixel;
    }
    if (input.GetKey("Q")) {
      engaged = true;
      amount += kKeyTurnRadiansPerSecond * dt;
    }
    if (input.GetKey("E")) {
      engaged = true;
      amount -= kKeyTurnRadiansPerSecond * dt;
    }
  }
  // Q and E held together cancel to 0: an active turn then stays active without updates, and an
  // idle one does not begin.
  const bool changed = g->kind_ == Gesture::Kind::Scale ? amount != 1.0f : amount != 0.0f;
  auto setDeltas = [&] {
    g->ClearDeltas();
    if (g->kind_ == Gesture::Kind::Scale)
      g->deltaScale_ = amount;
    else
      g->deltaRotation_ = amount;
    g->focus_ = input.mousePosition();
  };

  if (g->active()) {
    if (!engaged) {
      g->ClearDeltas();
      Fire(g, GestureState::Ended);
    } else if (changed) {
      setDeltas();
      Fire(g, GestureState::Executing);
    }
    return;
  }
  if (!engaged || !changed || !CanBegin(*g)) return;
  g->byMouse_ = true;
  g->touchCount_ = g->minTouches_;
  g->ClearDeltas();
  g->focus_ = input.mousePosition();
  if (!Fire(g, GestureState::Began) || !g->active()) return;
  setDeltas();
  Fire(g, GestureState::Executing);
}

void GestureHost::Update(const Input& input, float dt) {
  Gather(input);
  updating_ = true;
  // By index: a handler may register new recognisers (they run from the next frame) or destroy one.
  const size_t n = gestures_.size();
  for (size_t i = 0; i < n; ++i) {
    Gesture* g = gestures_[i];
    if (!g || !g->enabled_) continue;
    if (g->kind_ == Gesture::Kind::Pan) {
      RunFingers(g, true);  // the held left button is a finger already
      continue;
    }
    // Pinch and twist: fingers when there are any, otherwise the wheel, the right button and Q / E.
    // A gesture switches source only through Ended.
    if (anyRealTouch_) {
      if (g->active() && g->byMouse_) {
        g->ClearDeltas();
        // Ended resets g to Possible, so RunFingers below starts tracking the real fingers afresh
        // in this same frame.
        if (!Fire(g, GestureState::Ended)) continue;
      }
      RunFingers(g, true);
    } else {
      if (g->active() && !g->byMouse_) {
        RunFingers(g, false);  // no fingers: ends it
        if (std::find(gestures_.begin(), gestures_.end(), g) == gestures_.end()) continue;
      }
      RunMouse(g, input, dt);
    }
  }
  updating_ = false;
  gestures_.erase(std::remove(gestures_.begin(), gestures_.end(), nullptr), gestures_.end());
  // Cleared only once the button is up, so a press that landed on an ignored place stays ignored
  // for the whole drag.
  if (!input.GetMouseButton(0)) leftIgnored_ = false;
  if (!input.GetMouseButton(1)) rightIgnored_ = false;
}

}  // namespace eng
