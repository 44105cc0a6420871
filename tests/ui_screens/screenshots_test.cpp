// Documentation screenshots of the screens: the terms page, the settings panel and the rating pop-up
// with its feedback field. Renders offscreen, so it runs only when WORKSHOP_SHOTS names the folder:
//   WORKSHOP_SHOTS=docs build/<dir>/tests/test_ui_screens --gtest_filter='*Screenshots*'
#include <cstdlib>
#include <filesystem>

#include "game/game_manager.h"
#include "tests/ui_screens/screens_fixture.h"

namespace {

class ScreensScreenshots : public ScreensTest {
 protected:
  void SetUp() override {
    const char* out = std::getenv("WORKSHOP_SHOTS");
    if (!out) GTEST_SKIP() << "set WORKSHOP_SHOTS to a folder to render the screenshots";
    out_ = out;
    std::filesystem::create_directories(out_);
    dir_ = ::testing::TempDir() + "screens_shots_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Offscreen;
    o.dataDir = dir_;
    game_ = std::make_unique<app::GameApp>(o);
    ASSERT_TRUE(game_->ok()) << game_->error();
    driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), kDt, app::MakeDriverHooks(*game_));
  }
  void Shot(const std::string& name) {
    const auto answer = Command(R"({"cmd":"screenshot","out":")" + out_ + "/" + name + R"("})");
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
  }
  std::string out_;
};

TEST_F(ScreensScreenshots, TermsSettingsAndTheRatingPopUpWithItsField) {
  Seconds(1.0);
  Shot("ui_terms.png");
  AcceptTerms();
  Seconds(0.6);  // the first tip comes up
  ASSERT_TRUE(Press("UI/How To Play/Card/Got it"));
  Seconds(0.5);
  ASSERT_TRUE(Press("UI/HUD/Settings"));
  Seconds(0.5);
  Shot("ui_settings.png");
  ASSERT_TRUE(Press("UI/Settings/Card/Close"));
  game::GameManager::instance->RateOpen();
  Seconds(0.6);
  ASSERT_TRUE(Press("UI/Rate Panel/Card/Stars/Star 4"));
  Seconds(0.6);
  Shot("ui_rate_feedback.png");
}

}  // namespace
