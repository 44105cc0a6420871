// The interface motions where the workshop puts them: the speech bubble floats around its place, the
// coin balance shakes once when coins land and settles back, the decoration choices pulse, and the
// clean stage's finger strokes until the player's finger is down.
#include <optional>
#include <string>
#include <vector>

#include "content/user_manager.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "tests/ui_screens/screens_fixture.h"
#include "ui/build/screens_scene.h"
#include "ui/shake.h"

namespace {

class MotionWiringTest : public ScreensTest {};

// The sine and cosine offsets keep the bubble at one distance from its centre, so the least and
// greatest distance over many frames must both equal the amplitude. Checking both ends catches a
// centre that moves as well as a motion that stops short.
TEST_F(MotionWiringTest, TheBubbleFloatsAroundItsPlaceInTheLayout) {
  Seconds(0.5);
  eng::GameObject& bubble = Obj("UI/0 Character Screen/Bubble");
  const auto* shake = bubble.GetComponent<screens::Shake>();
  ASSERT_NE(shake, nullptr);
  float least = 1e9f, most = 0.0f;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    const float d = glm::length(glm::vec2(bubble.transform().position() - shake->startPos));
    least = std::min(least, d);
    most = std::max(most, d);
  }
  EXPECT_NEAR(least, shake->amplitude, 1e-3f);
  EXPECT_NEAR(most, shake->amplitude, 1e-3f);
  // Its centre is the bubble's place in the layout, next to the customer: not the screen's corner.
  EXPECT_GT(shake->startPos.x, 640.0f);
  // (640, 360) is the middle of a 1280 by 720 screen, so the centre must lie in the upper right
  // quarter.
  EXPECT_GT(shake->startPos.y, 360.0f);
}

// A new screen shape moves the bubble's place in the layout, so the centre of its circle has to
// move with it. A centre kept from the first layout would carry the bubble to the wrong spot, or
// off a narrow screen.
TEST_F(MotionWiringTest, TheBubbleFollowsItsPlaceWhenTheScreenTurns) {
  eng::GameObject& bubble = Obj("UI/0 Character Screen/Bubble");
  const auto* shake = bubble.GetComponent<screens::Shake>();
  ASSERT_NE(shake, nullptr);
  // Wide, upright (the bubble sits higher and nearer the middle), wide again: back on the same circle.
  const glm::ivec2 shapes[] = {{1280, 720}, {360, 840}, {1280, 720}};
  std::vector<glm::vec3> centres;
  for (const glm::ivec2 shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.x) + "x" + std::to_string(shape.y));
    game_->ui().SetScreen(shape, 96.0f);
    Seconds(0.2);
    for (int i = 0; i < 90; ++i) {
      Frames(1);
      const std::optional<eng::UiRect> r = game_->ui().ScreenRect(bubble);
      ASSERT_TRUE(r.has_value());
      // The whole rectangle is tested on every frame, since a bubble may fit at its centre and
      // still cross an edge at some point of the circle.
      ASSERT_TRUE(r->min.x >= 0.0f && r->min.y >= 0.0f && r->max.x <= float(shape.x) && r->max.y <= float(shape.y))
          << "frame " << i << ": (" << r->min.x << ", " << r->min.y << ")-(" << r->max.x << ", " << r->max.y << ")";
      EXPECT_NEAR(glm::length(glm::vec2(bubble.transform().position() - shake->startPos)), shake->amplitude, 1e-3f);
    }
    // Stored by value: startPos changes with the next shape, and the centres are compared after
    // the loop.
    centres.push_back(shake->startPos);
  }
  EXPECT_LT(centres[1].x, centres[0].x) << "the upright place is nearer the middle";
  // The first and third shapes are the same, so any offset picked up while turning would show as a
  // difference here.
  EXPECT_NEAR(glm::length(centres[2] - centres[0]), 0.0f, 1e-3f);
}

TEST_F(MotionWiringTest, TheCoinBalanceShakesOnceAsCoinsLandAndSettlesBack) {
  Seconds(0.5);
  eng::GameObject& coins = Obj("UI/HUD/Coins");
  auto* rect = coins.GetComponent<eng::RectTransform>();
  const glm::vec2 home = rect->anchoredPosition();
  int movedFrames = 0;
  for (int i = 0; i < 20; ++i) {  // a payout's coins land 0.05 s apart
    // Coins are added on frames 0, 3, 6 and so on to 18, seven times in all, while the balance may
    // already be shaking. A later payment must not take the shaken position for the resting one,
    // or the balance would not come back to its home below.
    if (i % 3 == 0) UserManager::instance->AddCoins(10);
    Frames(1);
    // The comparison adds 1 for each frame spent away from home.
    movedFrames += rect->anchoredPosition() != home;
  }
  EXPECT_GT(movedFrames, 10);
  EXPECT_NE(coins.GetComponent<screens::ShakeOnce>(), nullptr);
  Seconds(1.0);
  // Exact equality: the place is restored as it was, not merely approached.
  EXPECT_EQ(rect->anchoredPosition(), home);
  EXPECT_EQ(coins.GetComponent<screens::ShakeOnce>(), nullptr) << "one burst, then it is gone";
}

TEST_F(MotionWiringTest, TheDecorationChoicesPulseAndTheCleanFingerStrokes) {
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  eng::GameObject& finger = Obj("UI/1 Clean Screen/Hint/Finger");
  // Waiting is bounded, so a finger that never appears fails the assertion below instead of
  // hanging the run.
  for (int i = 0; i < 300 && !finger.activeInHierarchy(); ++i) Frames(1);  // shown with the scraper
  ASSERT_TRUE(finger.activeInHierarchy());
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    lo = std::min(lo, finger.transform().localPosition().x);
    hi = std::max(hi, finger.transform().localPosition().x);
  }
  EXPECT_GT(hi - lo, 150.0f) << "the stroke runs across the controller";
  Command(R"({"cmd":"pointer","action":"down","x":640,"y":300})");
  Frames(2);
  // The image is switched off; the check does not ask for the object itself to be inactive.
  EXPECT_FALSE(finger.GetComponent<eng::UiImage>()->enabled()) << "out of the way once the finger is down";
  // The pointer is released so that the press does not carry over into the selector part of the
  // test.
  Command(R"({"cmd":"pointer","action":"up","x":640,"y":300})");

  // The selector is shown directly rather than by playing up to it; its choices pulse as soon as
  // they are active.
  Obj("UI/Stage Selector").SetActive(true);
  eng::UiImage& choice = *Obj("UI/Stage Selector/Card/Spray").GetComponent<eng::UiImage>();
  // Each channel starts at the far end of 0..1, so the first sample replaces both. The two then
  // hold the greatest and least value of each channel separately, not one particular frame's
  // colour.
  glm::vec4 lightest(0.0f), darkest(1.0f);
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    lightest = glm::max(lightest, choice.color);
    darkest = glm::min(darkest, choice.color);
  }
  EXPECT_GT(lightest.b - darkest.b, 0.1f) << "a gentle pulse towards white";
  // The least alpha seen is 1, so the pulse changes the colour without ever making the choice
  // see-through.
  EXPECT_EQ(darkest.a, 1.0f);
}

class CleanFingerTest : public MotionWiringTest, public ::testing::WithParamInterface<glm::ivec2> {};

TEST_P(CleanFingerTest, TheStrokeRunsOverTheControllerOnEveryScreenShape) {
  // The shape is set before the stage is entered, so the stroke has to be placed for the new
  // screen from its first frame.
  game_->ui().SetScreen(GetParam(), 96.0f);
  Seconds(0.1);  // the screens take their places on the new screen
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  eng::GameObject& finger = Obj("UI/1 Clean Screen/Hint/Finger");
  for (int i = 0; i < 300 && !finger.activeInHierarchy(); ++i) Frames(1);
  ASSERT_TRUE(finger.activeInHierarchy());
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    const std::optional<eng::UiRect> r = game_->ui().ScreenRect(finger);
    ASSERT_TRUE(r.has_value());
    // Screen rectangles are used here rather than local positions, because the controller's bounds
    // are given on the screen too.
    lo = glm::min(lo, r->center());
    hi = glm::max(hi, r->center());
  }
  const std::optional<eng::UiRect> shell = scene::ControllerOnScreen(scene(), *game::GameManager::instance);
  ASSERT_TRUE(shell.has_value());
  // This is the middle of the box around all sampled centres. Only this point must lie on the
  // controller; the ends of the stroke may reach past it.
  const glm::vec2 middle = (lo + hi) * 0.5f;
  EXPECT_TRUE(shell->Contains(middle)) << "the stroke's middle (" << middle.x << ", " << middle.y
                                       << ") is off the controller (" << shell->min.x << ", " << shell->min.y << ")-("
                                       << shell->max.x << ", " << shell->max.y << ")";
}

INSTANTIATE_TEST_SUITE_P(Shapes, CleanFingerTest,
                         ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(360, 840), glm::ivec2(2520, 1080)),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) {
                           // Gives names such as 360x840. Test names may not hold spaces, commas
                           // or brackets, so the size is joined with a letter.
                           return std::to_string(p.param.x) + "x" + std::to_string(p.param.y);
                         });

}  // namespace
