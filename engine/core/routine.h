#pragma once
// Routines: sequences in game time written as C++20 coroutines. A component starts one with
// StartRoutine(MyRoutine()); the body runs at once up to its first co_await, then resumes when the
// wait is over, always on the main loop:
//   co_await WaitSeconds{0.25};   // the first frame whose game time reaches now + 0.25 s
//   co_await NextFrame{};         // the routine phase of the next frame
//   co_await EndOfFrame{};        // after this frame's rendering
//   WaitUntil ready{pred};        // the first routine phase in which pred() is true; name it first,
//   co_await ready;               //   a temporary condition is refused (see await_transform below)
// Prefer member coroutines over capturing lambdas: a lambda's captures die with the lambda object.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/coro.h"
#include "engine/core/handle.h"

namespace eng {

class Component;
class RoutineScheduler;

enum class RoutineWait { None, Seconds, NextFrame, EndOfFrame, Until };

// Wait requests. Each is turned into the routine's wait by the promise's await_transform, while the
// request is certainly alive (some compilers end temporaries in a co_await expression early), so the
// awaiter that actually suspends holds nothing.
struct WaitSeconds {
  double seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil {
  std::function<bool()> predicate;
};


class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double seconds = 0.0;
    std::function<bool()> until;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    coro::suspend_always await_transform(const WaitSeconds& w) {
      wait = RoutineWait::Seconds;
      seconds = w.seconds;
      return {};
    }
    coro::suspend_always await_transform(const NextFrame&) {
      wait = RoutineWait::NextFrame;
      return {};
    }
    coro::suspend_always await_transform(const EndOfFrame&) {
      wait = RoutineWait::EndOfFrame;
      return {};
    }
    // A predicate already true does not suspend.
    struct MaybeSuspend {
      bool ready;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(coro::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    MaybeSuspend await_transform(WaitUntil& w) {
      if (!w.predicate || w.predicate()) return {true};
      wait = RoutineWait::Until;
      until = std::move(w.predicate);
      return {false};
    }
    // GCC 12 keeps temporaries of a co_await expression that owns heap state (a std::function with
    // captures) off the coroutine frame, so they are garbage after the suspension. Name the condition
    // first: `eng::WaitUntil ready{[r] { return r->done(); }}; co_await ready;`.
    MaybeSuspend await_transform(WaitUntil&& w) = delete;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine over to the caller (the scheduler); the Routine is empty afterwards.
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// Runs the routines of one scene. Owned by the Scene; components reach it through StartRoutine.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Starts `routine` owned by `owner` at game time `now` in frame `frame`: runs it to its first wait.
  RoutineHandle Start(Component* owner, Routine routine, double now, uint64_t frame);
  // Stops one routine; a routine may stop itself (it is then dropped when it next suspends).
  void Stop(RoutineHandle h);
  // Stops every routine owned by `owner`.
  void StopAll(const Component* owner);
  bool IsRunning(RoutineHandle h) const;

  // Resumes routines waiting on time, the next frame or a condition (frame phase 5).
  void ResumeTimed(double now, uint64_t frame);
  // Resumes routines waiting for the end of the frame (frame phase 9).
  void ResumeEndOfFrame(double now, uint64_t frame);
  size_t Count() const { return live_; }

 private:
  struct Slot {
    Routine::Handle coro;
    Component* owner = nullptr;
    uint32_t generation = 1;
    double resumeAt = 0.0;
    uint64_t readyFrame = 0;  // a wait begun in frame n resumes in frame n + 1 at the earliest
    bool running = false;
    bool stopRequested = false;
    bool inUse = false;
  };

  void Resume(uint32_t index, double now, uint64_t frame);
  void Park(uint32_t index, double now, uint64_t frame);
  void Free(uint32_t index);
  Slot* Resolve(RoutineHandle h);

  std::vector<Slot> slots_{1};  // slot 0 stays unused
  std::vector<uint32_t> free_;
  // Queues hold handles, not indices: a slot freed and reused leaves its old entries stale, not live.
  std::vector<RoutineHandle> timed_;       // waiting on time, next frame or a condition
  std::vector<RoutineHandle> endOfFrame_;  // waiting for the end of the frame
  std::vector<RoutineHandle> scratch_;
  size_t live_ = 0;
};

}  // namespace eng
