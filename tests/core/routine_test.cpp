/*
 * Checks when coroutines resume and what ends them. A component's method returns a Routine,
 * StartRoutine runs it up to its first wait, and later frames resume it, at 1/60 s a frame. The
 * components note a time, a frame number or a count on resuming, which the tests compare with the
 * moment of the start. A routine belongs to the component that started it, so hiding or destroying
 * the object ends it too.
 */
#include <cmath>

#include "core_fixture.h"

using eng::GameObject;

namespace {
class Waiter : public eng::Component {
 public:
  std::vector<double> marks;  // game time at each resume
  // Leaves n + 1 marks: one before each wait and one after the last.
  eng::Routine Burst(int n, double gap) {
    for (int i = 0; i < n; ++i) {
      marks.push_back(scene().time().time);
      co_await eng::WaitSeconds{gap};
    }
    marks.push_back(scene().time().time);
  }
  eng::Routine Frames(int n) {
    for (int i = 0; i < n; ++i) co_await eng::NextFrame{};
    marks.push_back(double(scene().time().frameCount));
  }
  eng::Routine Until(const bool* flag) {
    // The condition is a named local, so it lives in the coroutine's own frame while the routine
    // is suspended. The flag is only pointed to and must outlive the wait.
    eng::WaitUntil set{[flag] { return *flag; }};
    co_await set;
    marks.push_back(double(scene().time().frameCount));
  }
};
}  // namespace

class RoutineTest : public SceneTest {
 protected:
  void SetUp() override {
    obj = &scene.CreateObject("W");
    w = &obj->AddComponent<Waiter>();
    scene.FinishBuild();
    Frames(1);  // now at t = 1/60
  }
  GameObject* obj = nullptr;
  Waiter* w = nullptr;
};

TEST_F(RoutineTest, WaitsResumeInTheFirstFrameWhoseTimeReachesStartPlusSeconds) {
  const double start = scene.time().time;
  w->StartRoutine(w->Burst(3, 0.25));
  Frames(60);
  ASSERT_EQ(w->marks.size(), 4u);
  // Mark 0 has no offset, so the first stretch runs inside StartRoutine. A gap of 0.25 s is
  // exactly 15 frames; a resume one frame late would be off by 0.017, far outside the tolerance.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(w->marks[size_t(i)] - start, 0.25 * i, 1e-9) << "mark " << i;
}

TEST_F(RoutineTest, NextFrameAndConditionWaitsCountFrames) {
  const uint64_t f0 = scene.time().frameCount;
  bool flag = false;
  // This is the Waiter's coroutine; the unqualified Frames below is the fixture's and steps the
  // scene.
  w->StartRoutine(w->Frames(3));
  w->StartRoutine(w->Until(&flag));
  Frames(5);
  flag = true;
  Frames(1);
  ASSERT_EQ(w->marks.size(), 2u);
  EXPECT_EQ(w->marks[0], double(f0 + 3));
  // The condition is false in the first five frames and is checked again in the sixth, giving f0 +
  // 6.
  EXPECT_EQ(w->marks[1], double(f0 + 6));
}

TEST_F(RoutineTest, DeactivatingTheOwnerStopsRoutinesButDisablingItDoesNot) {
  w->StartRoutine(w->Burst(100, 0.1));
  Frames(7);
  const size_t before = w->marks.size();
  w->SetEnabled(false);
  Frames(12);
  EXPECT_GT(w->marks.size(), before) << "a disabled component's routines keep running";
  w->SetEnabled(true);
  obj->SetActive(false);
  const size_t atHide = w->marks.size();
  obj->SetActive(true);
  // Half a second, room for about five more 0.1 s waits had the routine survived.
  Frames(30);
  EXPECT_EQ(w->marks.size(), atHide) << "hiding the object stopped the routine for good";
  EXPECT_EQ(scene.routines().Count(), 0u);
}

TEST_F(RoutineTest, DestroyingTheOwnerDropsItsRoutines) {
  w->StartRoutine(w->Burst(100, 0.1));
  scene.Destroy(*obj);
  Frames(1);
  EXPECT_EQ(scene.routines().Count(), 0u);
  Frames(20);  // nothing resumes into the freed component
}

TEST_F(RoutineTest, StopRoutineStopsOnlyThatOne) {
  eng::RoutineHandle a = w->StartRoutine(w->Burst(100, 0.1));
  w->StartRoutine(w->Frames(1000));
  w->StopRoutine(a);
  // No frame has run since StopRoutine, so the stop takes effect at once.
  EXPECT_FALSE(scene.routines().IsRunning(a));
  EXPECT_EQ(scene.routines().Count(), 1u);
}

namespace {
// A condition whose capture owns heap state: it must survive from the co_await until it is checked.
class Holder : public eng::Component {
 public:
  int resumed = 0;
  eng::Routine WaitOnShared(std::shared_ptr<bool> flag) {
    eng::WaitUntil ready{[flag] { return *flag; }};
    co_await ready;
    ++resumed;
  }
};
}  // namespace

TEST_F(SceneTest, AConditionCapturingSharedStateIsKeptAliveUntilItHolds) {
  auto& h = scene.CreateObject("H").AddComponent<Holder>();
  scene.FinishBuild();
  auto flag = std::make_shared<bool>(false);
  h.StartRoutine(h.WaitOnShared(flag));
  Frames(3);
  EXPECT_EQ(flag.use_count(), 3) << "ours, the routine parameter's, and the waiting condition's";
  *flag = true;
  Frames(1);
  EXPECT_EQ(h.resumed, 1);
  // A finished routine releases its coroutine frame, and with it the parameter and the condition,
  // leaving the test's own pointer.
  EXPECT_EQ(flag.use_count(), 1);
}
