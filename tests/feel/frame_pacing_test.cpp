// The window's pacing: real frame times become the same fixed steps a driven run takes.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_pacer.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "support/headless_game.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// Real frame times of one second of play with a stall in it, as a window would see them.
std::vector<double> SecondWithSlowFrame() {
  std::vector<double> frames(30, kStep);                     // half a second at the display's rate
  frames.push_back(0.2);                                     // a slow frame: twelve steps owed at once
  for (int i = 0; i < 9; ++i) frames.push_back(1.0 / 30.0);  // then half rate for the rest
  return frames;
}

TEST(FramePacer, TurnsRealTimeIntoWholeStepsAndKeepsTheRemainder) {
  struct Case {
    std::vector<double> frames;
    int steps;
  };
  const std::vector<Case> cases = {
      {{kStep}, 1},
      {{kStep * 0.5, kStep * 0.5}, 1},  // two half frames make one step
      {{kStep * 0.4}, 0},               // not yet due
      {{kStep * 3.0}, 3},               // a late frame takes several steps, none skipped
      {{0.25}, 15},                     // up to the catch-up limit
      {{-1.0, kStep}, 1},               // a clock running backwards owes nothing
      {SecondWithSlowFrame(), 60},
  };
  for (const Case& c : cases) {
    app::FramePacer pacer({.step = kStep});
    int steps = 0;
    for (double f : c.frames) steps += pacer.Advance(f);
    EXPECT_EQ(steps, c.steps) << "frames: " << c.frames.size();
    EXPECT_DOUBLE_EQ(pacer.dropped(), 0.0);
  }
}

TEST(FramePacer, FramesThatJitterAroundTheStepTakeOneStepEach) {
  app::FramePacer pacer({.step = kStep});
  // A display at the step's rate, its frames measured a little early and late in turn.
  for (int i = 0; i < 120; ++i) EXPECT_EQ(pacer.Advance(kStep + (i % 2 ? 0.0003 : -0.0003)), 1) << "frame " << i;
  // Frames far from a whole step still add up: nothing is rounded away.
  app::FramePacer other({.step = kStep});
  EXPECT_EQ(other.Advance(kStep * 0.7), 0);
  EXPECT_EQ(other.Advance(kStep * 0.7), 1);
  EXPECT_EQ(other.Advance(kStep * 1.6), 2);
  EXPECT_NEAR(other.owed(), 0.0, 1e-9);
}

TEST(FramePacer, DropsOnlyWhatIsBeyondTheCatchUpLimit) {
  app::FramePacer pacer({.step = kStep, .maxCatchUp = 0.25});
  EXPECT_EQ(pacer.Advance(2.0), 15);  // a two-second stall: the game slows instead of jumping 2 s
  EXPECT_NEAR(pacer.dropped(), 1.75, 1e-9);
  pacer.Reset();
  EXPECT_EQ(pacer.Advance(kStep), 1);
}

TEST(FrameCap, HoldsFramesToTheRateAndStartsAfreshWhenLate) {
  app::FrameCap cap(50.0);  // 20 ms frames
  EXPECT_DOUBLE_EQ(cap.WaitBefore(0.0), 0.0);
  EXPECT_NEAR(cap.WaitBefore(0.005), 0.015, 1e-9);  // a quick frame waits for its slot
  EXPECT_NEAR(cap.WaitBefore(0.030), 0.010, 1e-9);
  EXPECT_DOUBLE_EQ(cap.WaitBefore(1.0), 0.0);  // far behind: no burst of unwaited frames
  EXPECT_NEAR(cap.WaitBefore(1.001), 0.019, 1e-9);
  app::FrameCap none(0.0);
  EXPECT_DOUBLE_EQ(none.WaitBefore(0.5), 0.0);
}

// The whole game in window pacing, with a slow frame, against the driver's one step per frame. Neither
// game is touched (the terms page stays up in both), so both take only the steps the time calls for.
class WindowPacingTest : public HeadlessGameTest {
 protected:
  WindowPacingTest() { acceptTerms_ = false; }
};

TEST_F(WindowPacingTest, ARunWithASlowFrameTakesTheDriversSteps) {
  // A second game beside the fixture's: this one is paced as the window paces it.
  const std::string dir = dir_ + "_window";
  app::Options o;
  o.display = app::DisplayMode::Headless;
  o.dataDir = dir;
  o.assetsDir = WORKSHOP_SOURCE_DIR;
  app::GameApp window(o);

  int steps = 0;
  for (int second = 0; second < 3; ++second) {
    for (double f : SecondWithSlowFrame()) steps += window.AdvanceRealTime(f);
  }
  Seconds(3.0);
  EXPECT_EQ(steps, 180);
  EXPECT_EQ(window.scene().time().frameCount, scene().time().frameCount);
  EXPECT_NEAR(window.scene().time().time, scene().time().time, 1e-9);
  // The same steps give the same game: the camera's flight and the customers stand where the driver's do.
  for (const char* path : {"Main Camera", "Customers/Customer 1", "Customers/Customer 2"}) {
    eng::GameObject* mine = window.scene().Find(path);
    ASSERT_NE(mine, nullptr) << path;
    const glm::vec3 a = mine->transform().position(), b = Obj(path).transform().position();
    EXPECT_NEAR(a.x, b.x, 1e-5) << path;
    EXPECT_NEAR(a.y, b.y, 1e-5) << path;
    EXPECT_NEAR(a.z, b.z, 1e-5) << path;
  }
  std::filesystem::remove_all(dir);
}

// The page's pass of the window loop, once per animation frame with the frame's time stamp: at the
// display's rate every frame takes the same steps, however the stamps wobble or drift, so motion never
// stutters by a dropped or doubled step.
TEST_F(WindowPacingTest, AnimationFramesTakeEvenStepsAtTheDisplaysRate) {
  struct Case {
    const char* what;
    double period;   // seconds between animation frames
    double wobble;   // how far a stamp may be early or late
    double quantum;  // stamps rounded to this (browsers give whole milliseconds); 0: exact
    int fewest, most;
  };
  const std::vector<Case> cases = {
      {"60 Hz", kStep, 0.0, 0.0, 1, 1},
      {"60 Hz with stamps up to 3 ms early or late", kStep, 0.003, 0.0, 1, 1},
      {"60 Hz in whole milliseconds", kStep, 0.0, 0.001, 1, 1},
      {"59.94 Hz", 1001.0 / 60000.0, 0.0, 0.0, 1, 1},
      {"59.94 Hz in whole milliseconds", 1001.0 / 60000.0, 0.0, 0.001, 1, 1},
      {"30 Hz", 2.0 * kStep, 0.0005, 0.0, 2, 2},
      {"120 Hz", kStep / 2.0, 0.0, 0.0, 0, 1},
  };
  constexpr int kFrames = 600;
  for (const Case& c : cases) {
    const std::string dir = dir_ + "_page";
    app::Options o;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir;
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    app::GameApp page(o);
    int fewest = 1000, most = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      double stamp = 50.0 + frame * c.period + c.wobble * std::sin(frame * 2.4);
      if (c.quantum > 0.0) stamp = std::round(stamp / c.quantum) * c.quantum;
      const uint64_t before = page.scene().time().frameCount;
      ASSERT_TRUE(page.WindowFrame(stamp));
      const int took = int(page.scene().time().frameCount - before);
      if (frame == 0) continue;  // the first frame takes one step: there was no frame before it
      fewest = std::min(fewest, took);
      most = std::max(most, took);
    }
    EXPECT_EQ(fewest, c.fewest) << c.what;
    EXPECT_EQ(most, c.most) << c.what;
    // Game time keeps to the frames' time.
    EXPECT_NEAR(page.scene().time().time, kFrames * c.period, 2.0 * kStep) << c.what;
    std::filesystem::remove_all(dir);
  }
}

// The page draws as the desktop window does: every frame while something moves, then, once the screen
// has been still, one frame a second (the browser keeps showing the last one); a press draws at once,
// and a frame whose canvas changed size is drawn even when it takes no step.
TEST_F(WindowPacingTest, AStillPageDrawsAFrameASecondAndAResizedOneAtOnce) {
  const std::string dir = dir_ + "_still";
  app::Options o;
  o.display = app::DisplayMode::Headless;
  o.dataDir = dir;
  o.assetsDir = WORKSHOP_SOURCE_DIR;
  app::GameApp page(o);
  double stamp = 50.0;
  int frame = 0;
  // Runs `seconds` of 60 Hz animation frames; returns how many drew.
  auto run = [&](double seconds) {
    int drawn = 0;
    for (const int end = frame + int(std::lround(seconds * 60.0)); frame < end; ++frame) {
      stamp = 50.0 + frame * kStep;
      EXPECT_TRUE(page.WindowFrame(stamp));
      drawn += page.windowFrameDrew() ? 1 : 0;
    }
    return drawn;
  };
  // The terms page waits for the player: once its entrance is over, nothing moves.
  run(10.0);
  const uint64_t stepsBefore = page.scene().time().frameCount;
  EXPECT_EQ(run(4.0), 4) << "a still page draws one frame a second";
  EXPECT_EQ(page.scene().time().frameCount - stepsBefore, 240u) << "the game's steps go on";

  // Something moving (a tween) wakes the drawing in the next frame and keeps every frame drawn.
  float value = 0.0f;
  page.scene().tweens().Float(
      nullptr, *page.scene().Find("Main Camera"), [&value] { return value; }, [&value](float v) { value = v; }, 1.0f,
      1.0f);
  EXPECT_EQ(run(1.0 / 60.0), 1);
  EXPECT_GE(run(59.0 / 60.0), 58);
  run(8.0);

  // A new canvas size is drawn in the frame that sees it, even one that takes no step.
  EXPECT_TRUE(page.WindowFrame(stamp));
  EXPECT_FALSE(page.windowFrameDrew());
  page.renderer().SetScreenSize({720, 1280});
  EXPECT_TRUE(page.WindowFrame(stamp));
  EXPECT_TRUE(page.windowFrameDrew());
  EXPECT_TRUE(page.WindowFrame(stamp));
  EXPECT_FALSE(page.windowFrameDrew());
  std::filesystem::remove_all(dir);
}

}  // namespace
