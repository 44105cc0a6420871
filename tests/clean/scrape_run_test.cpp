// A player's systematic scrape over each model, through the real input path: the finger drags the aim
// point in rows over the shell until the stage completes. Reports how long it took and which share of
// the dirt the tool can reach was gone at that moment.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/paint/paint_brushes.h"
#include "scene/models/controllers.h"
#include "stages/clean/build/dirt_texture.h"
#include "tests/clean/clean_fixture.h"

namespace {

class ScrapeRunTest : public CleanTest {
 protected:
  // Aim movement per pixel of finger movement in one frame.
  float UnitsPerPixel() { return 0.1f * tool().sensitivity * float(kDt); }

  // Drags the aim point by (ax, az) in its local plane, at most `speed` pixels a frame; lifts and re-places
  // the finger when it nears the screen's edge, as a player would. Stops early once `stopWhenDone` and
  // the stage has completed.
  void DragAim(float ax, float az, bool stopWhenDone, float speed = 12.0f) {
    // Vertical finger movement moves the aim along +x, horizontal along -z.
    float fy = ax / UnitsPerPixel(), fx = -az / UnitsPerPixel();
    while (std::fabs(fx) > 0.01f || std::fabs(fy) > 0.01f) {
      if (stopWhenDone && completedAt_ >= 0) return;
      const float len = std::hypot(fx, fy);
      const float k = std::min(1.0f, speed / len);
      const float sx = fx * k, sy = fy * k;
      if (px_ + sx < 20 || px_ + sx > 1260 || py_ + sy < 20 || py_ + sy > 700) {
        Up();
        px_ = 640;
        py_ = 360;
        Pointer("move", px_, py_);
        Step(1);
        Down();
      }
      Drag(sx, sy, 1);
      fx -= sx;
      fy -= sy;
      Watch();
    }
  }
  void Watch() {
    ++frames_;
    if (completedAt_ < 0 && !stage().canEnd) {
      completedAt_ = frames_;
      changedAtEnd_ = counter().countedTexels() - counter().unchangedTexels();
      readingAtEnd_ = counter().UnchangedPercent();
    }
  }
  // Rows along x over the whole aim rectangle, `step` apart in z, starting `phase` into the first row.
  void Serpentine(float step, float phase, bool stopWhenDone, float speed = 12.0f) {
    const glm::vec2 hi = tool().corner1, lo = tool().corner2;
    glm::vec3 p = tool().sphere->localPosition();
    DragAim(lo.x - p.x, hi.y - phase - p.z, stopWhenDone, speed);
    float dir = 1.0f;
    for (float z = hi.y - phase; z >= lo.y - step * 0.5f; z -= step) {
      DragAim(dir * (hi.x - lo.x), 0.0f, stopWhenDone, speed);
      DragAim(0.0f, -step, stopWhenDone, speed);
      dir = -dir;
    }
  }

  int frames_ = 0;
  int completedAt_ = -1;
  size_t changedAtEnd_ = 0;
  int readingAtEnd_ = 100;
};

TEST_F(ScrapeRunTest, EachModelReachesItsThresholdWhenAboutNineTenthsOfTheReachableDirtIsOff) {
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    const auto model = game::Controller(m);
    frames_ = 0;
    completedAt_ = -1;
    EnterClean(model);
    const int threshold = stages::CleanThresholdOf(model)->threshold;
    EXPECT_EQ(counter().UnchangedPercent(), 100);
    px_ = 640;
    py_ = 360;
    Pointer("move", px_, py_);
    Step(1);
    Down();
    // Rows a brush width apart; a second pass between them if the first leaves too much.
    Serpentine(0.16f, 0.0f, true);
    if (completedAt_ < 0) Serpentine(0.16f, 0.08f, true);
    Up();
    ASSERT_GE(completedAt_, 0) << "scraping over the rectangle must reach the threshold";
    EXPECT_LE(readingAtEnd_, threshold);
    EXPECT_FALSE(Obj("Stages/1 Clean/Tool").activeSelf());

    // Everything the tool can reach: the tool is brought back and the rectangle scraped densely twice.
    tool().Disable(true);
    Seconds(0.6);
    Down();
    Serpentine(0.08f, 0.0f, false, 30.0f);
    Up();
    const size_t reachable = counter().countedTexels() - counter().unchangedTexels();
    const scene::DirtCoverage cov = scene::DirtCoverageOf(game::Controller(m));
    const double share = double(changedAtEnd_) / double(reachable);
    std::fprintf(stderr,
                 "[ scrape ] %s: threshold %d reached after %d frames (%.1f s of dragging), reading %d; %.1f %% of the "
                 "reachable dirt off (reachable %zu of %zu dirty texels, %.1f %%)\n",
                 game::ControllerName(model), threshold, completedAt_, completedAt_ * kDt, readingAtEnd_, share * 100.0,
                 reachable, cov.dirty, 100.0 * double(reachable) / double(cov.dirty));
    EXPECT_GT(share, 0.84) << "completes before most of the dirt is off";
    EXPECT_LT(share, 0.95) << "needs nearly all of it";
    EXPECT_GT(double(reachable) / double(cov.dirty), 0.97) << "dirt the tool cannot reach";
    // The dirt the tool can reach, all scraped, is well past the threshold: never out of reach.
    EXPECT_LT(counter().UnchangedPercent(), threshold - 3);
    EXPECT_LT(completedAt_ * kDt + 3.0, 20.0) << "the whole visit, opening included, takes under 20 s";
    gm().SelectStage(0);
    Step(1);
  }
}

// A player scrapes what the camera shows: strokes to and fro across the shell, a blade's width apart,
// turning where the brush reaches the outline rather than running the blade along every rim, then a
// second pass between the first's rows. That finishes every model; one quick swipe across does not.
TEST_F(ScrapeRunTest, StrokesOverWhatTheCameraShowsFinishEachModelAndOneSwipeDoesNot) {
  for (int m = 0; m < 3; ++m) {
    const auto model = game::Controller(m);
    SCOPED_TRACE(game::ControllerName(model));
    completedAt_ = -1;
    EnterClean(model);
    glm::vec2 lo, hi;
    ASSERT_TRUE(tool().footprint && tool().footprint(lo, hi));
    const float inset = Obj("Tools/Scraper/Painter").GetComponent<eng::SphereBrush>()->radius;
    lo = glm::max(lo, tool().corner2) + inset;
    hi = glm::min(hi, tool().corner1) - inset;
    px_ = 640;
    py_ = 360;
    Pointer("move", px_, py_);
    Step(1);
    Down();
    // The swipe: once across the middle.
    glm::vec3 p = tool().sphere->localPosition();
    DragAim(0.5f * (lo.x + hi.x) - p.x, lo.y - p.z, true);
    DragAim(0.0f, hi.y - lo.y, true);
    EXPECT_LT(completedAt_, 0) << "one swipe finished the stage";
    for (int pass = 0; pass < 2 && completedAt_ < 0; ++pass) {
      float dir = 1.0f;
      for (float x = lo.x + 0.05f * float(pass); x <= hi.x && completedAt_ < 0; x += 0.1f) {
        p = tool().sphere->localPosition();
        DragAim(x - p.x, (dir > 0 ? lo.y : hi.y) - p.z, true);
        DragAim(0.0f, dir * (hi.y - lo.y), true);
        dir = -dir;
      }
    }
    Up();
    std::fprintf(stderr, "[ strokes ] %s: reading %d (threshold %d)%s\n", game::ControllerName(model),
                 counter().UnchangedPercent(), stages::CleanThresholdOf(model)->threshold,
                 completedAt_ >= 0 ? ", finished" : ", not finished");
    EXPECT_GE(completedAt_, 0) << "cleaning what the camera shows leaves the stage short of its end at reading "
                               << counter().UnchangedPercent();
    gm().SelectStage(0);
    Step(1);
  }
}

}  // namespace
