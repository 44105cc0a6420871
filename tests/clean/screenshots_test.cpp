// Documentation screenshots of the clean stage: a dirty shell, one half cleaned, and the finish with
// fireworks. Renders offscreen, so it runs only when WORKSHOP_SHOTS names the folder to write to:
//   SDL_VIDEODRIVER=offscreen WORKSHOP_SHOTS=docs build/<dir>/tests/test_clean --gtest_filter='*Screenshots*'
#include <cstdlib>

#include "engine/render/renderer.h"
#include "tests/clean/clean_fixture.h"

namespace {

class CleanScreenshots : public CleanTest {
 protected:
  void SetUp() override {
    const char* out = std::getenv("WORKSHOP_SHOTS");
    if (!out) GTEST_SKIP() << "set WORKSHOP_SHOTS to a folder to render the screenshots";
    out_ = out;
    dir_ = ::testing::TempDir() + "clean_shots_" + std::to_string(::getpid());
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Offscreen;
    o.dataDir = dir_;
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    game_ = std::make_unique<app::GameApp>(o);
    ASSERT_TRUE(game_->ok()) << game_->error();
    driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), kDt, app::MakeDriverHooks(*game_));
    PastTheFirstStart();
    Step(1);
  }
  void Shot(const std::string& name) { Send(R"({"cmd":"screenshot","out":")" + out_ + "/" + name + R"("})"); }
  std::string out_;
};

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
