// Documentation screenshots of the screens: the terms page, the settings panel and the rating pop-up
// with its feedback field. Renders offscreen, so it runs only when WORKSHOP_SHOTS names the folder:
//   WORKSHOP_SHOTS=docs build/<dir>/tests/test_ui_screens --gtest_filter='*Screenshots*'
#include "game/game_manager.h"
#include "support/screenshot_fixture.h"
#include "tests/ui_screens/screens_fixture.h"

namespace {

class ScreensScreenshots : public ScreenshotTest<ScreensTest> {
 protected:
  ScreensScreenshots() { acceptTerms_ = false; }  // the first picture is the terms page
  void SetUp() override {
    env_.Set("WORKSHOP_CONFIG_DIR", ::testing::TempDir() + "no_deploy_config");
    env_.Set("WORKSHOP_APPLICATION_ID", kAppId);
    env_.Set("WORKSHOP_TERMS_URL", kTermsUrl);
    ScreenshotTest<ScreensTest>::SetUp();
  }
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
