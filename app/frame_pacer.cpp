/*
 * Banks real seconds and pays them out as whole steps; separately, keeps a schedule of frame
 * starts. Neither part sleeps or runs a step: the caller acts on the returned number.
 */
#include "app/frame_pacer.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace app {

FramePacer::FramePacer(const FramePacerDesc& desc) : desc_(desc) {
  ENG_ASSERT(desc.step > 0.0, "FramePacer needs a positive step");
  // A lower limit would cap the time owed below one step, so none would come due.
  if (desc_.maxCatchUp < desc_.step) desc_.maxCatchUp = desc_.step;
}

int FramePacer::Advance(double realSeconds) {
  if (realSeconds > 0.0) {
    const double whole = std::round(realSeconds / desc_.step);
    // Without the bound of 1, a frame shorter than snap would round to zero and its time be lost.
    if (whole >= 1.0 && std::fabs(realSeconds - whole * desc_.step) < desc_.snap) realSeconds = whole * desc_.step;
    owed_ += realSeconds;
  }
  if (owed_ > desc_.maxCatchUp) {
    const double late = owed_ - desc_.maxCatchUp;
    dropped_ += late;
    owed_ = desc_.maxCatchUp;
    eng::LogDebug("frame", "a frame came " + std::to_string(int(std::lround(late * 1000.0))) +
                               " ms later than the catch-up limit; the game slows by that much");
  }
  // A hair of tolerance, so 1/60 s of real time measured as 0.016666 still makes its step.
  const int steps = int(std::floor(owed_ / desc_.step + 1e-6));
  owed_ -= double(steps) * desc_.step;
  if (owed_ < 0.0) owed_ = 0.0;
  return steps;
}

double FrameCap::WaitBefore(double now) {
  if (period_ <= 0.0) return 0.0;
  if (next_ < 0.0 || now - next_ > period_) next_ = now;  // first frame, or fell behind: start afresh
  const double wait = next_ > now ? next_ - now : 0.0;
  // Counts from the schedule, not from now: with period 0.010, a frame due at 1.000 but asked for
  // at 1.004 leaves the next at 1.010.
  next_ += period_;
  return wait;
}

}  // namespace app
