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
  // then take no step in one frame and two in the next (a visible stutter); a display a hair off the
  // step's rate (59.94 Hz) would let the time owed creep to a step's edge and drop or double a step
  // every few seconds. A whole millisecond, because browsers round their frame times to one: 60 Hz
  // then arrives as frames of 16 and 17 ms, and a tighter snap would catch only the 17s, whose lost
  // third of a millisecond adds up to a dropped step every dozen frames. Costs at most this much real
  // time per frame (the game runs that hair off the clock instead).
  double snap = 0.001;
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

// When a window draws, so a still screen costs next to nothing: every displayed frame while anything
// moves or the player acts; once nothing has for `after` seconds, `rate` frames a second, and after
// `longAfter` seconds `longRate`. The game's steps go on meanwhile; an event wakes the drawing at once.
struct IdleDrawDesc {
  double after = 1.0;
  double rate = 2.0;
  double longAfter = 5.0;
  double longRate = 1.0;
};

class IdleDraws {
 public:
  explicit IdleDraws(const IdleDrawDesc& desc = {}) : desc_(desc) {}
  // Notes a frame at `now` (seconds): `busy` when the player acted or anything moves on the screen. The
  // first frame counts as busy.
  void Note(double now, bool busy) {
    if (busy || lastBusy_ < 0.0) lastBusy_ = now;
  }
  bool idle(double now) const { return now - lastBusy_ > desc_.after; }
  // Seconds between the frames drawn while idle.
  double period(double now) const { return 1.0 / (now - lastBusy_ > desc_.longAfter ? desc_.longRate : desc_.rate); }
  // True when a frame at `now` is to be drawn: the first, every one while busy, and while idle one a
  // period after the last drawn (a frame a hair early counts: a display's frames land on the period).
  bool Due(double now) const { return lastDraw_ < 0.0 || !idle(now) || now - lastDraw_ >= period(now) - kEarly; }
  void Drew(double when) { lastDraw_ = when; }
  double lastDraw() const { return lastDraw_; }

 private:
  static constexpr double kEarly = 0.001;
  IdleDrawDesc desc_;
  double lastBusy_ = -1.0;
  double lastDraw_ = -1.0;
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
