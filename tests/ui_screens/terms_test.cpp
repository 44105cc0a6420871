// The terms page of the first start: shown until accepted, accepted once for good, and its link.
#include <filesystem>
#include <memory>

#include "engine/platform/settings.h"
#include "services/our_analytics.h"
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

// Two games in one process, one after the other and side by side (a tool or a test may make several):
// the terms page of each lets that game's own telemetry go when accepted there, and a game whose
// telemetry component gave way to another game's accepts its terms without touching a gone object.
TEST_F(TermsTest, EachOfTwoGamesInOneProcessAcceptsItsOwnTerms) {
  auto makeGame = [this](const std::string& name) {
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_ + "_" + name;
    std::filesystem::remove_all(o.dataDir);
    auto g = std::make_unique<app::GameApp>(o);
    EXPECT_TRUE(g->ok()) << g->error();
    return g;
  };
  auto accept = [](app::GameApp& g) {
    app::Driver d(g.scene(), g.settings(), kDt, app::MakeDriverHooks(g));
    const std::string answer = d.Handle(R"({"cmd":"press","path":"UI/Terms/Card/Accept"})");
    EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
    for (int i = 0; i < 3; ++i) g.Step();
    EXPECT_EQ(g.settings().GetInt("AcceptedTerms", 0), 1);
  };
  // Alongside this fixture's game, whose telemetry component came first in the process.
  {
    auto second = makeGame("alongside");
    for (int i = 0; i < 2; ++i) second->Step();
    accept(*second);
  }
  // In turn: the fixture's game goes, then two more are made and accepted one after the other.
  driver_.reset();
  game_.reset();
  for (const char* name : {"first", "second"}) {
    auto g = makeGame(name);
    for (int i = 0; i < 2; ++i) g->Step();
    accept(*g);
    auto* analytics = g->scene().Find("Managers/Analytics");
    ASSERT_NE(analytics, nullptr);
    EXPECT_TRUE(analytics->GetComponent<OurAnalytics>()->consentGiven()) << name;
  }
  for (const char* name : {"alongside", "first", "second"}) std::filesystem::remove_all(dir_ + "_" + name);
}

}  // namespace
