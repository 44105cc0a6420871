// Documentation screenshots of the sticker stage: spray mode, a sticker being placed (the preview),
// the finished controller with its stickers presented to the camera, and its coins flying in. Renders offscreen, so it
// runs only when WORKSHOP_SHOTS names the folder to write to:
//   SDL_VIDEODRIVER=offscreen WORKSHOP_SHOTS=docs build/<dir>/tests/test_stickers --gtest_filter='*Screenshots*'
#include "stages/clean/clean_stage.h"
#include "stickers_fixture.h"
#include "support/screenshot_fixture.h"

namespace {

class StickerScreenshots : public ScreenshotTest<StickersTest> {
 protected:
  // As a player comes to the stage: the customer accepted, the shell scraped clean, stickers chosen
  // on the selector.
  void EnterFromTheCounter() {
    ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
    Seconds(2.7);
    auto* clean = Obj("Stages/1 Clean").GetComponent<stages::CleanStage>();
    ASSERT_TRUE(clean->canEnd);
    ScrapeShellClean();
    clean->CommitEnd();
    Seconds(1.1);
    ASSERT_TRUE(Press("UI/Stage Selector/Card/Stickers"));
    ASSERT_EQ(gm->currentStageIndex(), game::kStickerStage);
    WaitForButtons();
  }
};

TEST_F(StickerScreenshots, SprayModeAPreviewAndTheFinishedController) {
  EnterFromTheCounter();
  const eng::Camera* cam = eng::Camera::Main(scene());
  const glm::vec2 centre(cam->WorldToScreenPoint(gm->GetCurrentControllerTransform()->position()));
  const glm::vec3 mid = gm->GetCurrentControllerTransform()->position();
  ASSERT_TRUE(Press(std::string(kScreen) + "/Spray Mode/Colours/Colour 5"));
  Spray(mid + glm::vec3(-0.5f, 0, -0.15f), mid + glm::vec3(0.5f, 0, -0.15f), 50);
  ASSERT_TRUE(Press(std::string(kScreen) + "/Spray Mode/Colours/Colour 2"));
  Spray(mid + glm::vec3(-0.5f, 0, 0.15f), mid + glm::vec3(0.5f, 0, 0.15f), 50);
  Shot("stickers_spray.png");
  ToStickerMode();
  // Three stickers placed, sized and turned, the fourth still being placed.
  ASSERT_TRUE(Press(Entry(4)));
  Drag(centre, {-40, 90});
  ASSERT_TRUE(Press(Entry(20)));
  Send({{"cmd", "pointer"}, {"action", "move"}, {"x", centre.x}, {"y", centre.y}});
  Send({{"cmd", "wheel"}, {"notches", -2}});
  Frames(2);
  Drag(centre, {45, -95});
  Drag(centre, {-60, 0}, 6, 1);
  ASSERT_TRUE(Press(Entry(10)));
  Drag(centre, {50, 10});
  Send({{"cmd", "wheel"}, {"notches", 1}});
  Frames(2);
  Shot("stickers_preview.png");
  ASSERT_TRUE(Press(kDone));
  Seconds(1.2);
  ASSERT_EQ(gm->currentStageIndex(), game::kButtonStage);
  // The hand-back: a button set, done, and the controller presented to the camera.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !Press("UI/6 Buttons Screen/Buttons/Grid/Button Set (2)") && std::chrono::steady_clock::now() < until;) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  game_->settings().SetInt("Rated", 1);  // a returning player: no rating pop-up over the payout
  ASSERT_TRUE(Press("UI/6 Buttons Screen/Done"));
  Seconds(0.8);
  Shot("stickers_finished.png");  // presented to the camera
  Seconds(6.9);
  Shot("stickers_coins.png");  // the coins land in the balance as the next customer comes up
}

}  // namespace
