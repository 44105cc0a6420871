// No telemetry leaves the device before the player accepts the terms: the whole game against the
// reference collector. The design-variant event of the first start waits, and is posted once accepted.
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/platform/settings.h"
#include "services/our_analytics.h"
#include "support/collector_process.h"
#include "tests/ui_screens/screens_fixture.h"

namespace {

using namespace collector_test;

class TelemetryConsentTest : public ScreensTest {
 protected:
  TelemetryConsentTest() { acceptTerms_ = false; }
  void SetUp() override {
    work_ = fs::path(::testing::TempDir()) / ("consent_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    ServeConfig("{}");
    collector_ = std::make_unique<Collector>(work_);
    ASSERT_FALSE(collector_->base().empty()) << "collector did not start";
    env_.Set("WORKSHOP_TELEMETRY_URL", collector_->base());
    env_.Set("WORKSHOP_TELEMETRY_KEY", kKey);
    env_.Set("WORKSHOP_CLIENT_TAG", kClientTag);
    env_.Set("WORKSHOP_REMOTE_CONFIG_URL", collector_->base() + "/api/v1/config");
    env_.Set("WORKSHOP_STORE_BUILD", "Googleplay");
    ScreensTest::SetUp();
  }
  void TearDown() override {
    ScreensTest::TearDown();
    collector_.reset();
    fs::remove_all(work_);
  }
  void ServeConfig(const std::string& text) { std::ofstream(work_ / "config.json", std::ios::trunc) << text; }
  size_t Stored() { return ReadEvents(work_ / "events.sqlite").size(); }
  OurAnalytics& Analytics() { return *OurAnalytics::Instance; }
  // Runs frames in real time (the network works on its own threads) until `done` or 10 s.
  template <class Pred>
  bool RunUntil(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  fs::path work_;
  std::unique_ptr<Collector> collector_;
};

TEST_F(TelemetryConsentTest, TheFirstStartsEventWaitsForTheTermsAndIsPostedOnceAccepted) {
  ASSERT_TRUE(Shown("UI/Terms"));
  ASSERT_TRUE(RunUntil([&] { return Analytics().heldEvents() == 1; })) << "the variant event was not logged";
  EXPECT_EQ(game_->settings().GetString("LogEvent"), "D1");
  // A while longer with the page up: nothing reaches the collector.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  RunUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(Analytics().postsStarted(), 0);
  EXPECT_EQ(Stored(), 0u);

  AcceptTerms();
  EXPECT_EQ(Analytics().heldEvents(), 0u);
  ASSERT_TRUE(RunUntil([&] { return Stored() == 1; })) << "the held event never arrived";
  const std::vector<StoredEvent> events = ReadEvents(work_ / "events.sqlite");
  EXPECT_EQ(events[0].body, R"({"eventName":"EVENTNAME","custom_params":{"RemoveAdsBtn":"test"}})");

  // Later starts have the terms accepted: a new variant is posted straight away, with no page.
  ServeConfig(R"({"googleplay_iap_key":"D2"})");
  Restart();
  EXPECT_FALSE(Obj("UI/Terms").activeSelf());
  ASSERT_TRUE(RunUntil([&] { return Stored() == 2; }));
  EXPECT_EQ(Analytics().heldEvents(), 0u);
}

TEST_F(TelemetryConsentTest, AGameClosedBeforeAcceptingSendsNothing) {
  ASSERT_TRUE(RunUntil([&] { return Analytics().heldEvents() == 1; }));
  Restart();  // closed with the page still up; the variant was stored, so the next start has nothing to say
  ASSERT_TRUE(Shown("UI/Terms"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  RunUntil([&] { return std::chrono::steady_clock::now() > until; });
  AcceptTerms();
  Seconds(0.5);
  EXPECT_EQ(Stored(), 0u);
}

}  // namespace
