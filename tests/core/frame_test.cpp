/*
 * Checks the order of work inside one scene frame and the clock that frames advance. PhaseProbe
 * logs from its updates, two routines and a tween, while hooks log each phase by number; all write
 * to one list, so a single comparison fixes the whole sequence.
 */
#include "core_fixture.h"

using eng::GameObject;

namespace {
// Writes into the log in each phase that a frame has, to check their order.
class PhaseProbe : public eng::Component {
 public:
  explicit PhaseProbe(std::vector<std::string>* log) : log_(log) {}
  eng::Routine Timed() {
    for (;;) {
      // Waiting comes before logging, so the routine writes once per frame and nothing in the
      // frame that starts it.
      co_await eng::NextFrame{};
      log_->push_back("routine");
    }
  }
  eng::Routine Late() {
    for (;;) {
      co_await eng::EndOfFrame{};
      log_->push_back("end-of-frame");
    }
  }

 protected:
  void OnStart() override {
    StartRoutine(Timed());
    StartRoutine(Late());
    // No value is really animated: the setter only logs, and the long duration keeps the tween
    // running through both frames.
    scene().tweens().Float(this, gameObject(), [] { return 0.0f; }, [this](float) { log_->push_back("tween"); },
                           1.0f, 100.0f);
  }
  void OnUpdate() override { log_->push_back("update"); }
  void OnLateUpdate() override { log_->push_back("late"); }

 private:
  std::vector<std::string>* log_;
};
}  // namespace

TEST_F(SceneTest, FrameRunsItsPhasesInTheDocumentedOrder) {
  GameObject& a = scene.CreateObject("A");
  a.AddComponent<PhaseProbe>(&log);
  for (auto phase : {eng::FramePhase::Input, eng::FramePhase::Interface, eng::FramePhase::Gestures,
                     eng::FramePhase::PreLateUpdate, eng::FramePhase::Render, eng::FramePhase::EndOfFrame,
                     eng::FramePhase::AfterDestroy}) {
    // The label is the phase's numeric value, so reordering the enum changes the expected list
    // too.
    scene.AddPhaseHook(phase, [this, phase] { log.push_back("hook" + std::to_string(int(phase))); });
  }
  scene.FinishBuild();
  Frames(1);  // routines and tweens made in the first frame's start begin next frame
  // Drops the entries of the start frame, leaving one complete steady frame to compare.
  log.clear();
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"hook0", "hook1", "hook2", "update", "routine", "tween", "hook3", "late",
                                           "hook4", "end-of-frame", "hook5", "hook6"}));
}

TEST_F(SceneTest, TimeIsTheSumOfFrameTimes) {
  scene.FinishBuild();
  Frames(90);
  // 90 frames of 1/60 s make 1.5 s; the tolerance covers rounding in the sum.
  EXPECT_NEAR(scene.time().time, 1.5, 1e-9);
  EXPECT_EQ(scene.time().frameCount, 90u);
  scene.Step(0.25);
  EXPECT_DOUBLE_EQ(scene.time().deltaTime, 0.25);
}
