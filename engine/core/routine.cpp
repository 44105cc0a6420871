/*
 * Runs coroutines from one wait to the next in a table of reusable slots. Start takes over the
 * coroutine and resumes it at once; after each resume the slot is either freed or parked in the
 * queue that fits its wait. ResumeTimed and ResumeEndOfFrame each work through one of the two
 * queues. Queues hold generation-checked handles, so stopping a routine needs no search through
 * them.
 */
#include "engine/core/routine.h"

#include <exception>
#include <stdexcept>

#include "engine/core/log.h"

namespace eng {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrowing is how the handler learns the exception's type. Since nothing escapes, the
    // coroutine goes on to its final suspend and Resume then frees it as done.
    throw;
  } catch (const std::exception& e) {
    LogError("routine", std::string("a routine threw and was stopped: ") + e.what());
  } catch (...) {
    LogError("routine", "a routine threw a non-standard exception and was stopped");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

RoutineScheduler::~RoutineScheduler() {
  for (uint32_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i].inUse && slots_[i].coro) slots_[i].coro.destroy();
  }
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine, double now, uint64_t frame) {
  // Empties the Routine, so its destructor does not destroy the frame that the slot now owns.
  Routine::Handle coro = routine.Release();
  ENG_ASSERT(coro, "StartRoutine needs a routine that has not been started or moved from");
  const uint32_t index = AcquireSlot(slots_, free_);
  Slot& s = slots_[index];
  s.coro = coro;
  s.owner = owner;
  s.inUse = true;
  s.stopRequested = false;
  ++live_;
  // Made before Resume, because the body may run to its end there: Free then bumps the generation,
  // and the returned handle is correctly stale. The body may also grow slots_, which leaves `s`
  // dangling.
  RoutineHandle h{index, s.generation};
  Resume(index, now, frame);
  return h;
}

RoutineScheduler::Slot* RoutineScheduler::Resolve(RoutineHandle h) {
  if (!h || h.index >= slots_.size()) return nullptr;
  Slot& s = slots_[h.index];
  if (!s.inUse || s.generation != h.generation) return nullptr;
  return &s;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  if (!h || h.index >= slots_.size()) return false;
  const Slot& s = slots_[h.index];
  // A routine told to stop counts as not running, even while its body is still executing.
  return s.inUse && s.generation == h.generation && !s.stopRequested;
}

void RoutineScheduler::Free(uint32_t index) {
  Slot& s = slots_[index];
  if (s.coro) s.coro.destroy();
  s.coro = {};
  s.owner = nullptr;
  s.inUse = false;
  s.running = false;
  s.stopRequested = false;
  RetireSlot(slots_, free_, index);
  --live_;
}

void RoutineScheduler::Stop(RoutineHandle h) {
  Slot* s = Resolve(h);
  if (!s) return;
  if (s->running) {
    // A coroutine may be destroyed only while suspended, so one that stops itself is just flagged
    // here and freed by Resume.
    s->stopRequested = true;  // dropped as soon as it suspends
  } else {
    Free(h.index);  // queue entries for this slot go stale through the generation bump
  }
}

void RoutineScheduler::StopAll(const Component* owner) {
  for (uint32_t i = 1; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.inUse || s.owner != owner) continue;
    if (s.running) {
      s.stopRequested = true;
    } else {
      Free(i);
    }
  }
}

void RoutineScheduler::Resume(uint32_t index, double now, uint64_t frame) {
  Slot& s = slots_[index];
  // Clears the previous wait, so that Park does not mistake it for a new request.
  s.coro.promise().wait = RoutineWait::None;
  s.running = true;
  s.coro.resume();
  // `s` may have moved if the routine started other routines (slots_ grew).
  Slot& after = slots_[index];
  after.running = false;
  if (after.stopRequested || after.coro.done()) {
    Free(index);
    return;
  }
  Park(index, now, frame);
}

void RoutineScheduler::Park(uint32_t index, double now, uint64_t frame) {
  Slot& s = slots_[index];
  auto& p = s.coro.promise();
  switch (p.wait) {
    case RoutineWait::Seconds:
      // A 0.25 s wait begun at time 10.0 in frame 600 gets resumeAt 10.25 and readyFrame 601; the
      // frame limit makes even a zero wait last until the next frame.
      s.resumeAt = now + p.seconds;
      s.readyFrame = frame + 1;
      timed_.push_back(RoutineHandle{index, s.generation});
      break;
    case RoutineWait::NextFrame:
    case RoutineWait::Until:
    case RoutineWait::None:  // awaited something foreign: treat as one frame
      s.readyFrame = frame + 1;
      timed_.push_back(RoutineHandle{index, s.generation});
      break;
    case RoutineWait::EndOfFrame:
      endOfFrame_.push_back(RoutineHandle{index, s.generation});
      break;
  }
}

void RoutineScheduler::ResumeTimed(double now, uint64_t frame) {
  // Sets this call's entries aside, so routines that park during the loop join timed_ and are not
  // looked at again until the next call.
  scratch_.swap(timed_);
  timed_.clear();
  // Time comparisons allow for the rounding of summed frame times (60 × 1/60 is not exactly 1).
  constexpr double kEpsilon = 1e-7;
  for (size_t k = 0; k < scratch_.size(); ++k) {
    const RoutineHandle h = scratch_[k];
    Slot* s = Resolve(h);
    if (!s || !s->coro) continue;
    auto& p = s->coro.promise();
    bool ready = s->readyFrame <= frame;
    // With resumeAt 1.0, a summed time of 0.99999999 counts as reached instead of costing another
    // frame.
    if (ready && p.wait == RoutineWait::Seconds) ready = now + kEpsilon >= s->resumeAt;
    if (ready && p.wait == RoutineWait::Until) ready = !p.until || p.until();
    if (ready) {
      // Has to come before Resume, which may free the coroutine and `p` with it; it also releases
      // the condition's captures before the body continues.
      p.until = nullptr;
      Resume(h.index, now, frame);
    } else {
      timed_.push_back(h);
    }
  }
  scratch_.clear();
}

void RoutineScheduler::ResumeEndOfFrame(double now, uint64_t frame) {
  // The swap means that a routine which awaits EndOfFrame in a loop runs once per call, not
  // endlessly within this one.
  scratch_.swap(endOfFrame_);
  endOfFrame_.clear();
  for (size_t k = 0; k < scratch_.size(); ++k) {
    const RoutineHandle h = scratch_[k];
    Slot* s = Resolve(h);
    if (!s || !s->coro) continue;
    Resume(h.index, now, frame);
  }
  scratch_.clear();
}

}  // namespace eng
