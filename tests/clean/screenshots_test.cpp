// Documentation screenshots of the clean stage: a dirty shell, one half cleaned, and the finish with
// fireworks. Renders offscreen, so it runs only when WORKSHOP_SHOTS names the folder to write to:
//   SDL_VIDEODRIVER=offscreen WORKSHOP_SHOTS=docs build/<dir>/tests/test_clean --gtest_filter='*Screenshots*'
#include "support/screenshot_fixture.h"
#include "tests/clean/clean_fixture.h"

namespace {

class CleanScreenshots : public ScreenshotTest<CleanTest> {};

TEST_F(CleanScreenshots, DirtyHalfCleanedAndDone) {
  EnterClean(game::Controller::XBox);
  Seconds(0.5);  // the camera has arrived
  Shot("clean_dirty.png");
  px_ = 640;
  py_ = 600;
  Pointer("move", px_, py_);
  Step(1);
  Down();
  Drag(12, -12, 20);  // aim to the front-left corner of the shell (x -0.8, z -0.8)
  // Rows along x, a brush width apart, from the front of the shell to the back.
  int row = 0;
  auto Row = [&] {
    Drag(0, row % 2 == 0 ? 12.0f : -12.0f, 41);
    Drag(-12, 0, 4);
    ++row;
  };
  while (row < 5) Row();
  Drag(0, 12, 20);  // half way along the next row, on the shell
  Shot("clean_half.png");
  Drag(0, 12, 21);
  Drag(-12, 0, 4);
  ++row;
  while (row < 12 && stage().canEnd) Row();
  // Back over the rows in between if a little is left.
  Drag(-12, 0, 2);
  while (row < 24 && stage().canEnd) {
    Drag(0, row % 2 == 0 ? 12.0f : -12.0f, 41);
    Drag(12, 0, 4);
    ++row;
  }
  Up();
  ASSERT_FALSE(stage().canEnd) << "cleaning completed; reading " << counter().UnchangedPercent();
  Seconds(0.6);
  Shot("clean_done.png");
}

}  // namespace
