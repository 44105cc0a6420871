// The rating pop-up as a player meets it after the first delivery: stars, the store page, the two
// close clips, and the game behind it held back while it is open.
#include <cmath>

#include "engine/ui/canvas_group.h"
#include "engine/ui/clip_player.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "tests/ui_screens/screens_fixture.h"
#include "ui/rate_panel.h"

namespace {

// What the game's own updates see of the pointer.
class PointerProbe : public eng::Component {
 public:
  int downs = 0;

 protected:
  void OnUpdate() override { downs += scene().input().GetMouseButtonDown(0); }
};

class RatePanelTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    Seconds(1.0);
    game::GameManager::instance->RateOpen();  // as the first delivery does, just before the next customer
    Seconds(0.6);                             // the opening clip
  }
  screens::RatePanel& Panel() { return *Obj("UI/Rate Panel").GetComponent<screens::RatePanel>(); }
  eng::ClipPlayer& Clips() { return *Obj("UI/Rate Panel").GetComponent<eng::ClipPlayer>(); }
  std::string Star(int i) { return "UI/Rate Panel/Card/Stars/Star " + std::to_string(i); }
  // How many stars are lit; the lit ones must come first.
  int Lit() {
    int lit = 0;
    bool gap = false;
    for (size_t i = 0; i < Panel().stars.size(); ++i) {
      const bool on = Panel().stars[i]->sprite.texture == Panel().starSelected.texture;
      if (on && gap) ADD_FAILURE() << "star " << i + 1 << " is lit after an unlit one";
      gap = gap || !on;
      lit += on;
    }
    return lit;
  }
  // Frames until the pop-up is hidden (bounded).
  int FramesUntilHidden() {
    int n = 0;
    while (Shown("UI/Rate Panel") && n < 600) {
      Frames(1);
      ++n;
    }
    return n;
  }
};

TEST_F(RatePanelTest, TheThirdStarBringsUpTheFieldAndTheFifthOpensTheStoreWithThePopUpOpen) {
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(Panel().FieldOpacity(), 0.0f) << "the field is hidden after the opening clip";
  ASSERT_TRUE(Press(Star(3)));
  EXPECT_EQ(Lit(), 3);
  EXPECT_TRUE(Clips().IsPlaying(screens::RatePanel::kSmallOpen));
  Seconds(0.5);
  EXPECT_GT(Panel().FieldOpacity(), 0.99f);
  EXPECT_TRUE(Shown("UI/Rate Panel/Card/Feedback"));
  EXPECT_EQ(State()["lastOpenedUrl"], "");

  ASSERT_TRUE(Press(Star(5)));
  EXPECT_EQ(Lit(), 5);
  EXPECT_EQ(State()["lastOpenedUrl"], std::string("market://details?id=") + kAppId);
  Seconds(1.0);
  EXPECT_TRUE(Shown("UI/Rate Panel")) << "the pop-up stays open";

  // Showing it again starts from unlit stars and the opening clip.
  Obj("UI/Rate Panel").SetActive(false);
  Frames(1);
  Obj("UI/Rate Panel").SetActive(true);
  EXPECT_EQ(Lit(), 0);
  EXPECT_TRUE(Clips().IsPlaying("Open"));
  Seconds(0.6);
  EXPECT_EQ(Panel().FieldOpacity(), 0.0f);
}

TEST_F(RatePanelTest, ClosingPlaysClose1OrClose2AndHidesAfterTheClip) {
  struct Case {
    const char* star;  // tapped first, or null
    const char* button;
    const char* clip;
  } cases[] = {{nullptr, "Close", screens::RatePanel::kClose1},
               {"Star 2", "Close", screens::RatePanel::kClose2},
               {"Star 4", "Send", screens::RatePanel::kClose2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    Obj("UI/Rate Panel").SetActive(true);
    Seconds(0.6);
    if (c.star) {
      ASSERT_TRUE(Press("UI/Rate Panel/Card/Stars/" + std::string(c.star)));
      Seconds(0.5);
    }
    ASSERT_TRUE(Press(std::string("UI/Rate Panel/Card/") + c.button));
    EXPECT_TRUE(Clips().IsPlaying(c.clip));
    // The press's release frame started the clip; it is hidden in the frame its length has passed.
    const int expected = int(std::ceil(Clips().ClipLength(c.clip) / kDt - 1e-3));
    EXPECT_NEAR(FramesUntilHidden(), expected, 1);
  }
}

TEST_F(RatePanelTest, APressBehindThePopUpDoesNothing) {
  auto& probe = scene().CreateObject("Probe").AddComponent<PointerProbe>();
  // The interface: the customer's Accept is covered.
  EXPECT_FALSE(Press("UI/0 Character Screen/Accept"));
  // The raw pointer, as tools read it: a tap on Accept's place reaches nobody.
  eng::GameObject& accept = Obj("UI/0 Character Screen/Accept");
  const glm::vec2 at = *game_->ui().ClickPoint(accept);
  for (const char* action : {"down", "up"}) {
    Command(std::string(R"({"cmd":"pointer","action":")") + action + R"(","x":)" + std::to_string(at.x) + R"(,"y":)" +
            std::to_string(at.y) + "}");
    Frames(2);
  }
  Seconds(1.0);
  EXPECT_EQ(probe.downs, 0);
  EXPECT_EQ(game::GameManager::instance->currentStageIndex(), 0);
  // Closed, the game takes presses again.
  ASSERT_TRUE(Press("UI/Rate Panel/Card/Close"));
  Seconds(0.5);
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  EXPECT_EQ(probe.downs, 1);
  Seconds(0.5);
  EXPECT_EQ(game::GameManager::instance->currentStageIndex(), 1);
}

TEST_F(RatePanelTest, ItDoesNotStayOverTheNextStage) {
  EXPECT_TRUE(Shown("UI/Rate Panel"));
  game::GameManager::instance->SelectStage(1);  // as a developer's shortcut could, with the pop-up open
  Frames(2);
  EXPECT_FALSE(Shown("UI/Rate Panel"));
  EXPECT_FALSE(game_->scene().input().pointerHeldBack());
}

}  // namespace
