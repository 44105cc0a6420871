// End-to-end: the game's managers against the reference collector, started on 127.0.0.1 with a free port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/crypto.h"
#include "engine/platform/settings.h"
#include "engine/platform/web_request.h"
#include "game/platform_manager.h"
#include "services/our_analytics.h"
#include "services/remote_config_manager.h"
#include "support/collector_process.h"
#include "tools/collector/http_probe.h"

namespace {

using namespace collector_test;

// One start of the game: a scene with the three managers, stepped on the real loop until the
// configuration result was handled and every post it started has ended (bounded).
struct StartResult {
  int posts = 0;
  std::string logEvent;
  std::vector<double> frameMs;
};

StartResult StartGame(const fs::path& dir, const std::string& configUrl, const std::string& telemetryBase,
                      double timeoutSeconds = 20.0) {
  StartResult result;
  auto store = eng::Settings::Open((dir / "settings.db").string());
  eng::WebClient web;
  eng::RemoteConfig config({.url = configUrl, .cachePath = (dir / "remote_config.json").string()}, web);
  eng::Scene scene;
  auto& obj = scene.CreateObject("Managers");
  obj.AddComponent<game::PlatformManager>().platform = game::Platform::Googleplay;
  auto& analytics = obj.AddComponent<OurAnalytics>();
  analytics.link = telemetryBase + "/api/v1/analytics/event";
  analytics.encryptionKey = kKey;
  analytics.clientTag = kClientTag;
  analytics.webClient = &web;
  analytics.timeoutSeconds = timeoutSeconds;
  analytics.GrantConsent();  // the player has accepted the terms
  auto& manager = obj.AddComponent<RemoteConfigManager>();
  manager.settings = store.get();
  manager.remoteConfig = &config;
  scene.FinishBuild();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto t0 = std::chrono::steady_clock::now();
    scene.Step(1.0 / 60);
    result.frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!config.fetching() && scene.routines().Count() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(config.fetching());
  EXPECT_EQ(scene.routines().Count(), 0u) << "a post routine did not end";
  result.posts = analytics.postsStarted();
  result.logEvent = store->GetString("LogEvent", "(absent)");
  return result;
}

class CollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("collector_e2e_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ServeConfig("{}");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void ServeConfig(const std::string& text) { std::ofstream(dir_ / "config.json", std::ios::trunc) << text; }
  std::string ConfigUrl(const Collector& c) const { return c.base() + "/api/v1/config"; }
  fs::path dir_;
};

TEST_F(CollectorTest, PostsTheVariantEventOncePerChangedName) {
  Collector collector(dir_);
  ASSERT_FALSE(collector.base().empty()) << "collector did not start";

  // First start, no "googleplay_iap_key": D1 is stored and exactly one event arrives.
  StartResult first = StartGame(dir_, ConfigUrl(collector), collector.base());
  EXPECT_EQ(first.logEvent, "D1");
  EXPECT_EQ(first.posts, 1);
  std::vector<StoredEvent> events = ReadEvents(dir_ / "events.sqlite");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].body, R"({"eventName":"EVENTNAME","custom_params":{"RemoveAdsBtn":"test"}})");
  EXPECT_EQ(events[0].name, "EVENTNAME");

  // Second start with the same configuration: nothing.
  EXPECT_EQ(StartGame(dir_, ConfigUrl(collector), collector.base()).posts, 0);

  // A changed name posts once, even when the document also holds values that are not texts.
  ServeConfig(R"({"googleplay_iap_key":"D2","amazon_DesignerEvent":"A9","rollout_percent":25,"ads":false})");
  StartResult changed = StartGame(dir_, ConfigUrl(collector), collector.base());
  EXPECT_EQ(changed.posts, 1);
  EXPECT_EQ(changed.logEvent, "D2");

  // A failed fetch (broken document, then no server) posts nothing and keeps the stored name.
  ServeConfig(R"({"googleplay_iap_key":"D3")");
  EXPECT_EQ(StartGame(dir_, ConfigUrl(collector), collector.base()).posts, 0);
  collector.Stop();
  StartResult down = StartGame(dir_, ConfigUrl(collector), collector.base());
  EXPECT_EQ(down.posts, 0);
  EXPECT_EQ(down.logEvent, "D2");
  EXPECT_EQ(ReadEvents(dir_ / "events.sqlite").size(), 2u);
}

TEST_F(CollectorTest, RefusesPostsWithTheWrongHeaderOrKey) {
  Collector collector(dir_);
  ASSERT_FALSE(collector.base().empty());
  eng::WebClient web;
  const std::string link = collector.base() + "/api/v1/analytics/event";
  auto wrongTag =
      web.Post({.url = link, .body = "x", .contentType = "text/plain", .headers = {{"mainorigin", "OTHER"}}});
  auto notBase64 = web.Post({.url = link, .body = "not base64!", .headers = {{"mainorigin", kClientTag}}});
  auto wrongKey = web.Post({.url = link,
                            .body = eng::Base64Encode(eng::AesEcbEncrypt("{}", "FEDCBA9876543210").bytes),
                            .headers = {{"mainorigin", kClientTag}}});
  auto notEvent = web.Post({.url = link,
                            .body = eng::Base64Encode(eng::AesEcbEncrypt(R"({"eventName":"E"})", kKey).bytes),
                            .headers = {{"mainorigin", kClientTag}}});
  for (const auto& r : {wrongTag, notBase64, wrongKey, notEvent}) {
    for (int i = 0; i < 5000 && !r->done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(r->status(), 400) << r->body();
    EXPECT_FALSE(r->body().empty());
  }
  EXPECT_TRUE(ReadEvents(dir_ / "events.sqlite").empty());
}

TEST_F(CollectorTest, AFailingOrSlowCollectorEndsThePostQuietlyAndFramesGoOn) {
  Collector config(dir_);  // healthy: serves the configuration
  ASSERT_FALSE(config.base().empty());
  struct Case {
    const char* what;
    std::vector<std::string> flags;
  };
  const Case cases[] = {{"answering 500", {"--fail-status", "500"}}, {"slow", {"--delay-ms", "3000"}}, {"stopped", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "settings.db");
    const fs::path eventsDir = dir_ / c.what;
    fs::create_directories(eventsDir);
    Collector events(eventsDir, c.flags);
    ASSERT_FALSE(events.base().empty());
    const std::string base = events.base();
    if (std::string(c.what) == "stopped") events.Stop();
    StartResult r = StartGame(dir_, ConfigUrl(config), base, /*timeoutSeconds=*/0.5);
    EXPECT_EQ(r.posts, 1);
    EXPECT_EQ(r.logEvent, "D1");  // stored before the post, so the failed post is not repeated
    EXPECT_TRUE(ReadEvents(eventsDir / "events.sqlite").empty());
    std::vector<double> sorted = r.frameMs;
    std::sort(sorted.begin(), sorted.end());
    // Figures only: the frame-time goal is checked by the benchmark.
    std::printf("[ frames ] collector %s: %zu frames, median %.3f ms, longest %.3f ms\n", c.what, sorted.size(),
                sorted[sorted.size() / 2], sorted.back());
  }
}

// The body of a good event post, as the game sends it.
std::string GoodBody() {
  return eng::Base64Encode(
      eng::AesEcbEncrypt(R"({"eventName":"EVENTNAME","custom_params":{"RemoveAdsBtn":"test"}})", kKey).bytes);
}

// Posts on a fresh connection; the answer's status (-1 when none came within the time).
int PostOnce(int port, const std::string& request, double timeoutSeconds = 2.0) {
  const int fd = collector::probe::Connect("127.0.0.1", port);
  if (fd < 0) return -1;
  const int status = collector::probe::SendAll(fd, request) ? collector::probe::ReadAnswer(fd, timeoutSeconds) : -1;
  ::close(fd);
  return status;
}

TEST_F(CollectorTest, SlowClientsAreCutOffWhileGoodPostsAreServed) {
  Collector collector(dir_, {"--request-seconds", "1"});
  ASSERT_GT(collector.port(), 0);
  // More slow clients than a server with a thread per connection has threads: each sends the start of a
  // post one byte every 200 ms, and would take 9 s to finish its headers.
  constexpr int kSlow = 64;
  const std::string drip = "POST /api/v1/analytics/event HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) slow.push_back(collector::probe::Connect("127.0.0.1", collector.port()));
  std::atomic<bool> dripping{true};
  std::thread dripper([&] {
    for (size_t at = 0; dripping; ++at) {
      for (int fd : slow) collector::probe::SendAll(fd, std::string(1, drip[at % drip.size()]));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const std::string post = collector::probe::EventPost(GoodBody(), "mainorigin: WORKSHOP\r\n", false);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(PostOnce(collector.port(), post), 200) << "post " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A request must be whole within a second of its first byte: by 2.5 s every slow client is gone.
  std::this_thread::sleep_until(start + std::chrono::milliseconds(2500));
  dripping = false;
  dripper.join();
  int cutOff = 0;
  for (int fd : slow) {
    cutOff += collector::probe::ClosedByServer(fd);
    ::close(fd);
  }
  EXPECT_EQ(cutOff, kSlow);
  EXPECT_EQ(ReadEvents(dir_ / "events.sqlite").size(), 10u);
}

TEST_F(CollectorTest, APostWithARepeatedMainoriginHeaderIsRefused) {
  Collector collector(dir_);
  ASSERT_GT(collector.port(), 0);
  const std::string body = GoodBody();
  const std::string refused[] = {"mainorigin: WORKSHOP\r\nmainorigin: OTHER\r\n",
                                 "mainorigin: OTHER\r\nmainorigin: WORKSHOP\r\n",
                                 "mainorigin: WORKSHOP\r\nMainOrigin: WORKSHOP\r\n"};
  for (const std::string& headers : refused)
    EXPECT_EQ(PostOnce(collector.port(), collector::probe::EventPost(body, headers, false)), 400) << headers;
  EXPECT_TRUE(ReadEvents(dir_ / "events.sqlite").empty());
  EXPECT_EQ(PostOnce(collector.port(), collector::probe::EventPost(body, "mainorigin: WORKSHOP\r\n", false)), 200);
  EXPECT_EQ(ReadEvents(dir_ / "events.sqlite").size(), 1u);
}

TEST_F(CollectorTest, AKeptAliveConnectionCarriesOnePostAfterAnother) {
  Collector collector(dir_);
  ASSERT_GT(collector.port(), 0);
  const int fd = collector::probe::Connect("127.0.0.1", collector.port());
  ASSERT_GE(fd, 0);
  const std::string post = collector::probe::EventPost(GoodBody(), "mainorigin: WORKSHOP\r\n", true);
  // A bound on each answer, not a measure of speed: generous, since a sanitizer build on a busy machine
  // can take a second to store a post.
  constexpr double kAnswerWithin = 10.0;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(collector::probe::SendAll(fd, post));
    EXPECT_EQ(collector::probe::ReadAnswer(fd, kAnswerWithin), 200) << "post " << i;
  }
  // Two posts sent back to back before either answer: both answered, in order.
  ASSERT_TRUE(collector::probe::SendAll(fd, post + post));
  EXPECT_EQ(collector::probe::ReadAnswer(fd, kAnswerWithin), 200);
  EXPECT_EQ(collector::probe::ReadAnswer(fd, kAnswerWithin), 200);
  ::close(fd);
  EXPECT_EQ(ReadEvents(dir_ / "events.sqlite").size(), 22u);
}

}  // namespace
