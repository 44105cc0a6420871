/*
 * Exercises the chain from a remote configuration result to an analytics post, then the services
 * created at startup. Most tests build a ManagerScene and either hand the manager a result
 * directly or step the scene so that the configuration client delivers its own. Outcomes are read
 * from the settings store, the manager's properties and the count of posts started, so no server
 * is needed. Tests that capture log lines install a sink over local containers and must remove it
 * while those still exist.
 */
#include "services/remote_config_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "engine/platform/web_request.h"
#include "game/platform_manager.h"
#include "services/analytics_startup.h"
#include "services/net_services.h"
#include "services/our_analytics.h"

namespace {

using eng::ConfigOrigin;
using eng::FetchStatus;
using game::Platform;

// One scene with the three managers; the configuration client has no address, so its values are the
// built-in ones the case gives, and posts go to a loopback port nobody listens on.
struct ManagerScene {
  // The store is held by pointer only and belongs to the caller, so it has to outlive this object.
  explicit ManagerScene(Platform platform, eng::ConfigValues values, eng::Settings& store)
      : config({.defaults = std::move(values)}, web) {
    auto& obj = scene.CreateObject("Managers");
    obj.AddComponent<game::PlatformManager>().platform = platform;
    analytics = &obj.AddComponent<OurAnalytics>();
    analytics->link = "http://127.0.0.1:9/api/v1/analytics/event";
    analytics->encryptionKey = "0123456789ABCDEF";
    analytics->clientTag = "WORKSHOP";
    analytics->webClient = &web;
    analytics->GrantConsent();  // the player has accepted the terms
    manager = &obj.AddComponent<RemoteConfigManager>();
    manager->settings = &store;
    manager->remoteConfig = &config;
    // The manager's pointers have to be set before this call, since its first fetch goes through
    // remoteConfig and is already running when the constructor returns.
    scene.FinishBuild();
  }
  // Declaration order matters: config is constructed with web, and destruction runs in reverse, so
  // the scene and its components go first while the clients they point to are still alive.
  eng::WebClient web;
  eng::RemoteConfig config;
  eng::Scene scene;
  OurAnalytics* analytics = nullptr;
  RemoteConfigManager* manager = nullptr;
};

TEST(RemoteConfigManager, SetValuesByStatusAndStoreBuild) {
  struct Case {
    Platform platform;
    FetchStatus status;
    ConfigOrigin origin;
    const char* stored;  // "LogEvent" before the result; null: absent
    const char* expectStored;
    int expectPosts;
    const char* expectValue;  // of "RemoveAdsBtn"
  };
  // The status decides, not the origin: Success with cached values posts just as it does with
  // remote ones. None and Failed leave the stored name alone and the property empty. On Success
  // the store's own key is compared with "LogEvent": with "D1" stored and "G7" configured, "G7" is
  // saved and one post starts, while "A7" against "A7" does nothing. iOS gets the "test" value but
  // no name and no post.
  const Case cases[] = {
      {Platform::Googleplay, FetchStatus::None, ConfigOrigin::Default, nullptr, nullptr, 0, ""},
      {Platform::Googleplay, FetchStatus::Failed, ConfigOrigin::Cached, "D1", "D1", 0, ""},
      {Platform::Amazon, FetchStatus::Failed, ConfigOrigin::Default, nullptr, nullptr, 0, ""},
      {Platform::Googleplay, FetchStatus::Success, ConfigOrigin::Remote, nullptr, "G7", 1, "test"},
      {Platform::Googleplay, FetchStatus::Success, ConfigOrigin::Cached, "D1", "G7", 1, "test"},
      {Platform::Googleplay, FetchStatus::Pending, ConfigOrigin::Remote, "G7", "G7", 0, "test"},
      {Platform::Amazon, FetchStatus::Success, ConfigOrigin::Remote, "G7", "A7", 1, "test"},
      {Platform::Amazon, FetchStatus::Success, ConfigOrigin::Cached, "A7", "A7", 0, "test"},
      {Platform::iOS, FetchStatus::Success, ConfigOrigin::Remote, nullptr, nullptr, 0, "test"},
      {Platform::iOS, FetchStatus::Pending, ConfigOrigin::Remote, "D1", "D1", 0, "test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(game::PlatformName(c.platform)) + " status " + std::to_string(int(c.status)) + " stored " +
                 (c.stored ? c.stored : "-"));
    auto store = eng::Settings::InMemory();
    if (c.stored) store->SetString("LogEvent", c.stored);
    ManagerScene s(c.platform, {{"googleplay_iap_key", "G7"}, {"amazon_DesignerEvent", "A7"}}, *store);
    // The scene is not stepped in this test, so the fetch begun at construction delivers nothing
    // and this call is the only result the manager handles.
    s.manager->SetValues(c.origin, c.status);
    // Presence is checked apart from the text, so that an absent key cannot pass for one stored
    // empty.
    EXPECT_EQ(store->HasKey("LogEvent"), c.expectStored != nullptr);
    if (c.expectStored) {
      EXPECT_EQ(store->GetString("LogEvent"), c.expectStored);
    }
    EXPECT_EQ(s.analytics->postsStarted(), c.expectPosts);
    EXPECT_EQ(s.manager->Properties, (AnalyticsProperties{{"RemoveAdsBtn", c.expectValue}}));
  }
}

TEST(RemoteConfigManager, AMissingKeyGivesD1AndTheNameIsWrittenToDiskBeforePosting) {
  const auto dir = std::filesystem::temp_directory_path() / ("rcm_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "settings.db").string();
  {
    // The store is a real file because a second connection has to read it. The inner block closes
    // both connections and the scene before the folder is removed.
    auto store = eng::Settings::Open(db);
    ManagerScene s(Platform::Googleplay, {}, *store);
    s.manager->SetValues(ConfigOrigin::Remote, FetchStatus::Success);
    EXPECT_EQ(s.manager->variantName, std::optional<std::string>("D1"));
    EXPECT_EQ(s.analytics->postsStarted(), 1);
    // A second connection sees the name at once: it was committed, not left for the frame's end.
    auto other = eng::Settings::Open(db);
    EXPECT_EQ(other->GetString("LogEvent"), "D1");
  }
  std::filesystem::remove_all(dir);
}

TEST(RemoteConfigManager, FetchesOnceAtCreationAndRemovesItsHandlerWhenDestroyed) {
  auto store = eng::Settings::InMemory();
  ManagerScene s(Platform::Googleplay, {}, *store);
  EXPECT_TRUE(s.config.fetching());
  s.scene.Step(1.0 / 60);  // the client has no address: it reports defaults, status none
  EXPECT_FALSE(s.config.fetching());
  EXPECT_EQ(s.config.status(), FetchStatus::None);
  EXPECT_EQ(s.manager->Properties, (AnalyticsProperties{{"RemoveAdsBtn", ""}}));
  EXPECT_FALSE(store->HasKey("LogEvent"));
  EXPECT_EQ(RemoteConfigManager::Instance, s.manager);

  // A second manager leaves the first one published and goes away at the end of the frame.
  auto& extra = s.scene.CreateObject("Second");
  extra.AddComponent<RemoteConfigManager>();
  s.scene.Step(1.0 / 60);
  EXPECT_EQ(RemoteConfigManager::Instance, s.manager);
  EXPECT_EQ(s.scene.Find("Second"), nullptr);

  // Once the first one is destroyed too, a result reaches no handler.
  s.scene.Destroy(s.manager->gameObject());
  // Destroy takes effect during this step. From here on s.manager dangles, which is why the next
  // check looks only at Instance.
  s.scene.Step(1.0 / 60);
  EXPECT_EQ(RemoteConfigManager::Instance, nullptr);
  // Fetch begins a request and Poll hands out its result. A handler still registered at this point
  // would run against the destroyed manager.
  s.config.Fetch();
  s.config.Poll();
  EXPECT_FALSE(store->HasKey("LogEvent"));
}

TEST(OurAnalytics, LogsABadKeyOnceAndPostsNothing) {
  std::vector<std::string> lines;
  eng::SetLogSink([&](eng::LogLevel, const char*, const std::string& m) { lines.push_back(m); });
  auto store = eng::Settings::InMemory();
  ManagerScene s(Platform::Googleplay, {}, *store);
  s.analytics->encryptionKey = "S3CRET-TOO-LONG-1";  // 17 bytes
  s.analytics->LogAnalytics("EVENTNAME", {{"RemoveAdsBtn", "test"}});
  s.analytics->LogAnalytics("EVENTNAME", {{"RemoveAdsBtn", "test"}});
  // The key is still bad, but this event's value contains quotes, and the log line names that
  // instead. Three calls therefore give two lines: the key once, its repeat in silence, then the
  // quote.
  s.analytics->LogAnalytics("E", {{"a", "say \"x\""}});
  eng::SetLogSink({});
  EXPECT_EQ(s.analytics->postsStarted(), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("16, 24 or 32"), std::string::npos);
  EXPECT_NE(lines[1].find("double quote"), std::string::npos);
  for (const auto& l : lines) EXPECT_EQ(l.find("S3CRET"), std::string::npos);
}

TEST(OurAnalytics, AnAddressThatDoesNotNameHttpOrHttpsIsRefusedAndNothingIsPosted) {
  const char* refused[] = {"127.0.0.1:9/api/v1/analytics/event", "collector.example/api/v1/analytics/event",
                           "ftp://127.0.0.1:9/api/v1/analytics/event", "file:///etc/passwd"};
  for (const char* link : refused) {
    SCOPED_TRACE(link);
    std::vector<std::string> lines;
    eng::SetLogSink([&](eng::LogLevel, const char*, const std::string& m) { lines.push_back(m); });
    auto store = eng::Settings::InMemory();
    // A new scene for each address brings an analytics object that has reported nothing yet, so
    // every round must log its own line, and the second call in the round must add none.
    ManagerScene s(Platform::Googleplay, {}, *store);
    s.analytics->link = link;
    s.analytics->LogAnalytics("EVENTNAME", {{"RemoveAdsBtn", "test"}});
    s.analytics->LogAnalytics("EVENTNAME", {{"RemoveAdsBtn", "test"}});
    eng::SetLogSink({});
    EXPECT_EQ(s.analytics->postsStarted(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("http:// or https://"), std::string::npos) << lines[0];
  }
  auto store = eng::Settings::InMemory();
  ManagerScene s(Platform::Googleplay, {}, *store);
  s.analytics->link = "HTTP://127.0.0.1:9/api/v1/analytics/event";  // the scheme in any case
  s.analytics->LogAnalytics("EVENTNAME", {{"RemoveAdsBtn", "test"}});
  // The counter records posts started, not delivered, so it reaches 1 although nothing listens on
  // the port.
  EXPECT_EQ(s.analytics->postsStarted(), 1);
}

TEST(NetServices, AnUnknownStoreBuildIsReportedAndAKnownOneIsNot) {
  const auto dir = std::filesystem::temp_directory_path() / ("net_services_test_" + std::to_string(::getpid()));
  // Names are matched with case, so "googleplay" is as unknown as "Xbox". An empty build means
  // none was configured and brings no warning.
  for (const char* build : {"Xbox", "googleplay", "Googleplay", ""}) {
    SCOPED_TRACE(build);
    std::vector<std::string> warnings;
    eng::SetLogSink([&](eng::LogLevel level, const char*, const std::string& m) {
      // Lower levels are dropped, so ordinary progress messages don't disturb the count below.
      if (level >= eng::LogLevel::Warn) warnings.push_back(m);
    });
    DeployConfig deploy;
    deploy.storeBuild = build;
    NetServices::Create(deploy, dir.string());
    eng::SetLogSink({});
    const bool known = std::string(build).empty() || std::string(build) == "Googleplay";
    ASSERT_EQ(warnings.size(), known ? 0u : 1u);
    if (!known) {
      EXPECT_NE(warnings[0].find(std::string("\"") + build + "\""), std::string::npos) << warnings[0];
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(AnalyticsStartup, TakesTheAppWhenDependenciesAreAvailableAndLogsOtherwise) {
  const auto dir = std::filesystem::temp_directory_path() / ("startup_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // This plain file serves as the parent of the second round's report folder, which makes creating
  // that folder fail.
  std::ofstream(dir / "file") << "x";
  std::vector<std::string> errors;
  // The dependency check finishes without the scene being stepped, so its messages can arrive from
  // another thread while this one waits. The lock guards the vector against that.
  std::mutex mutex;
  eng::SetLogSink([&](eng::LogLevel level, const char*, const std::string& m) {
    std::lock_guard<std::mutex> lock(mutex);
    if (level == eng::LogLevel::Error) errors.push_back(m);
  });
  for (bool usable : {true, false}) {
    // A report folder below a plain file cannot be made.
    CrashAnalyticsService service(((usable ? dir : dir / "file") / "reports").string());
    // Declared after the service, so the scene and the startup component that points to the
    // service are destroyed first.
    eng::Scene scene;
    auto& startup = scene.CreateObject("Startup").AddComponent<AnalyticsStartup>();
    startup.service = &service;
    scene.FinishBuild();
    // Waits in 1 ms sleeps, at most 2000 of them, and leaves as soon as the check has ended. A
    // check that hangs then fails the assertion below instead of blocking the run.
    for (int i = 0; i < 2000 && !startup.checkFinished(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(startup.checkFinished());
    EXPECT_EQ(startup.app.load() != nullptr, usable);
  }
  eng::SetLogSink({});
  // Only the round with the unusable folder may log an error; the usable one has to stay silent at
  // that level.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("UnavailableMissing"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
