// The terms page of the first start: shown until accepted, accepted once for good, and its link.
#include "engine/platform/settings.h"
#include "tests/ui_screens/screens_fixture.h"
#include "ui/gdpr_page.h"

namespace {

class TermsTest : public ScreensTest {
 protected:
  TermsTest() { acceptTerms_ = false; }
};

TEST_F(TermsTest, AFirstStartShowsThePageUntilAcceptedAndARestartDoesNot) {
  Frames(1);
  EXPECT_TRUE(Shown("UI/Terms"));
  EXPECT_FALSE(Press("UI/0 Character Screen/Accept")) << "the game waits for the terms";
  ASSERT_TRUE(Press("UI/Terms/Card/Read"));
  EXPECT_EQ(State()["lastOpenedUrl"], kTermsUrl);
  EXPECT_TRUE(Shown("UI/Terms")) << "the link leaves the page up";
  EXPECT_EQ(game_->settings().GetInt("AcceptedTerms", 0), 0);

  AcceptTerms();
  EXPECT_FALSE(Shown("UI/Terms"));
  EXPECT_EQ(Command(R"({"cmd":"settings"})")["settings"]["AcceptedTerms"], "1");
  EXPECT_TRUE(Press("UI/0 Character Screen/Accept"));

  Restart();
  // Hidden before the first frame: not even one frame shows it.
  EXPECT_FALSE(Obj("UI/Terms").activeSelf());
  Frames(1);
  EXPECT_FALSE(Shown("UI/Terms"));
  EXPECT_TRUE(Press("UI/0 Character Screen/Accept"));
}

TEST_F(TermsTest, AcceptingCallsTheBoundHandlersOnce) {
  auto& page = *Obj("UI/Terms").GetComponent<screens::GDPRPage>();
  int calls = 0;
  page.onAcceptedTerms.push_back([&] { ++calls; });
  AcceptTerms();
  Frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Press("UI/Terms/Card/Accept")) << "the page is gone";
  EXPECT_EQ(calls, 1);
}

}  // namespace
