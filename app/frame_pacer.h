#pragma once
// Window pacing: turns the real time between displayed frames into whole game steps of the fixed frame
// time, so play in a window takes exactly the steps a driven run takes. Real time that cannot be caught
// up (more than the catch-up limit behind) is dropped with a log line, and the game slows instead of
// jumping.
#include <cstdint>

namespace app {

struct FramePacerDesc {
  double step = 1.0 / 60.0;  // seconds of game time per step; must be positive
  double maxCatchUp = 0.25;  // most real time one frame may make up; the rest is dropped and logged
  // A frame this close to a whole number of steps counts as exactly that many: a display refreshing at
  // the step's rate gives frames that jitter around the step, and without this the game would now and
  // then take no step in one frame and two in the next (a visible stutter). Costs at most this much
  // real time per frame.
  double snap = 0.0005;
};

class FramePacer {
 public:
  explicit FramePacer(const FramePacerDesc& desc = {});

  // Adds `realSeconds` (negative counts as none) and returns how many fixed steps are due now. The
  // remainder below one step waits for the next frame.
  int Advance(double realSeconds);
  // Forgets the time owed (after a pause, so a restored window does not race to catch up).
  void Reset() { owed_ = 0.0; }

  double step() const { return desc_.step; }
  // Real time owed that is not yet a whole step.
  double owed() const { return owed_; }
  // Real time dropped so far because a frame was later than the catch-up limit.
  double dropped() const { return dropped_; }

 private:
  FramePacerDesc desc_;
  double owed_ = 0.0;
  double dropped_ = 0.0;
};

// Holds a frame rate where the display does not: waits until the next frame's start. `Now` is the
// clock in seconds; the waiter sleeps. Both are passed in so the cap can be tested without a clock.
class FrameCap {
 public:
  // `hz` 0 or less: no cap.
  explicit FrameCap(double hz = 0.0) { SetRate(hz); }
  void SetRate(double hz) { period_ = hz > 0.0 ? 1.0 / hz : 0.0; }
  double period() const { return period_; }
  // Seconds to wait at `now` before the next frame may start; moves the schedule on by one period
  // (or restarts it from `now` when the frame ran more than a period late).
  double WaitBefore(double now);

 private:
  double period_ = 0.0;
  double next_ = -1.0;
};

}  // namespace app
