/*
 * Checks how a configuration document is parsed and how its values are served from the network, a
 * cache file or built-in defaults. Fixture tests set the answer of a local server with Serve,
 * build a RemoteConfig from Desc, start a fetch and poll until a handler reports origin and
 * status. The cache file outlives the RemoteConfig objects within a test, so a later object can
 * read what an earlier one stored. The answer is shared with the server's threads and guarded by
 * mutex_.
 */
#include "engine/platform/remote_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/log.h"
#include "net/local_server.h"

namespace {

using eng::ConfigOrigin;
using eng::FetchStatus;

TEST(ConfigDocument, ReadsTheTextValuesOfAnObjectAndSkipsTheOthers) {
  const auto ok = eng::ParseConfigDocument(R"({"googleplay_iap_key":"D2","other":""})");
  ASSERT_TRUE(ok.values);
  EXPECT_EQ(ok.values->at("googleplay_iap_key"), "D2");
  EXPECT_EQ(ok.values->at("other"), "");
  EXPECT_TRUE(ok.skipped.empty());
  // An empty object is a valid document without values, unlike a refused one, where values is not
  // set.
  EXPECT_TRUE(eng::ParseConfigDocument("{}").values);

  // One value of another type costs only itself: the texts around it are still read.
  const auto mixed = eng::ParseConfigDocument(
      R"({"amazon_DesignerEvent":"D3","n":1,"b":true,"z":null,"o":{"k":"v"},"l":["x"],"googleplay_iap_key":"D2"})");
  ASSERT_TRUE(mixed.values);
  EXPECT_EQ(*mixed.values, (eng::ConfigValues{{"amazon_DesignerEvent", "D3"}, {"googleplay_iap_key", "D2"}}));
  // The names come out in alphabetical order, while the document has them as n, b, z, o, l.
  EXPECT_EQ(mixed.skipped, (std::vector<std::string>{"b", "l", "n", "o", "z"}));

  // Valid JSON that is not an object is refused as a whole, just like text that is cut off.
  for (const char* bad : {"", "not json", "[]", "\"text\"", "7", "{\"a\":\"x\""}) {
    const auto r = eng::ParseConfigDocument(bad);
    EXPECT_FALSE(r.values) << bad;
    EXPECT_FALSE(r.error.empty()) << bad;
  }
}

// A configuration server whose answer the test changes between fetches.
class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.http().Get("/config", [this](const httplib::Request& req, httplib::Response& res) {
      // This runs on a server thread while the test may be changing the answer, hence the lock
      // that Serve also takes.
      std::lock_guard<std::mutex> lock(mutex_);
      lastQuery_ = req.params.size();
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    base_ = server_.Start();
    dir_ = std::filesystem::temp_directory_path() / ("remote_config_test_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is removed but not created again, so a RemoteConfig that stores its cache has to
    // create the missing folders itself.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Serve(int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }

  eng::RemoteConfigDesc Desc() const {
    return {.url = base_ + "/config",
            .cachePath = (dir_ / "cache" / "remote_config.json").string(),
            .defaults = {{"builtin", "B"}}};
  }

  // Fetches once and polls in a bounded loop, as the main loop would; returns what the handler saw.
  std::pair<ConfigOrigin, FetchStatus> FetchOnce(eng::RemoteConfig& config) {
    std::optional<std::pair<ConfigOrigin, FetchStatus>> seen;
    int calls = 0;
    const auto id = config.AddFetchHandler([&](ConfigOrigin o, FetchStatus s) {
      seen = {o, s};
      ++calls;
    });
    config.Fetch();
    // Gives up after 5000 turns of at least 1 ms. Then seen stays unset and the result is Default
    // with Pending, which no test expects.
    for (int i = 0; i < 5000 && !seen; ++i) {
      config.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more poll would expose a handler that is called twice for one fetch. The handler refers
    // to local variables, so it must be removed before returning.
    config.Poll();
    config.RemoveFetchHandler(id);
    EXPECT_EQ(calls, 1);
    return seen.value_or(std::pair{ConfigOrigin::Default, FetchStatus::Pending});
  }

  nettest::LocalServer server_;
  std::string base_;
  std::filesystem::path dir_;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::size_t lastQuery_ = 0;
};

TEST_F(RemoteConfigTest, ServesTheRemoteDocumentThenTheCacheWhenLaterFetchesFail) {
  eng::WebClient web;
  Serve(200, R"({"googleplay_iap_key":"D2"})");
  {
    eng::RemoteConfig config(Desc(), web);
    EXPECT_EQ(FetchOnce(config), std::pair(ConfigOrigin::Remote, FetchStatus::Success));
    // The document wins over the fallback argument. "builtin" is not in the document and comes
    // from the defaults in Desc; "missing" is in neither, so the argument itself is returned.
    EXPECT_EQ(config.GetString("googleplay_iap_key", "D1"), "D2");
    EXPECT_EQ(config.GetString("builtin", "x"), "B");
    EXPECT_EQ(config.GetString("missing", "D1"), "D1");
  }
  // Next start: the server is broken in each of these ways; the cached document is served, status failed.
  for (auto [status, body] : {std::pair{500, std::string("{}")}, std::pair{200, std::string("not json")},
                              std::pair{200, std::string("[\"D3\"]")}}) {
    // Each round builds a new object, so D2 can only come from the cache file. That it still does
    // in the last round shows that failed fetches leave the file intact.
    Serve(status, body);
    eng::RemoteConfig config(Desc(), web);
    EXPECT_EQ(FetchOnce(config), std::pair(ConfigOrigin::Cached, FetchStatus::Failed)) << body;
    EXPECT_EQ(config.GetString("googleplay_iap_key", "D1"), "D2") << body;
  }
}

TEST_F(RemoteConfigTest, ADocumentWithValuesOfOtherTypesIsServedWithoutThemAndSaysSoInTheLog) {
  std::vector<std::string> lines;
  eng::SetLogSink([&](eng::LogLevel, const char*, const std::string& m) { lines.push_back(m); });
  eng::WebClient web;
  Serve(200, R"({"amazon_DesignerEvent":"D4","googleplay_iap_key":7,"flag":true})");
  eng::RemoteConfig config(Desc(), web);
  EXPECT_EQ(FetchOnce(config), std::pair(ConfigOrigin::Remote, FetchStatus::Success));
  EXPECT_EQ(config.GetString("amazon_DesignerEvent", "D1"), "D4");
  // The number 7 is not turned into text: the key counts as absent and the fallback is returned.
  EXPECT_EQ(config.GetString("googleplay_iap_key", "D1"), "D1");
  eng::SetLogSink({});
  const auto skipped = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("skipped 2 value(s)") != std::string::npos &&
           l.find("\"flag\", \"googleplay_iap_key\"") != std::string::npos;
  });
  EXPECT_EQ(skipped, 1) << ::testing::PrintToString(lines);
}

TEST_F(RemoteConfigTest, FallsBackToBuiltInDefaultsWithoutACacheOrAnAddress) {
  eng::WebClient web;
  Serve(503, "");
  eng::RemoteConfig failing(Desc(), web);
  EXPECT_EQ(FetchOnce(failing), std::pair(ConfigOrigin::Default, FetchStatus::Failed));
  EXPECT_EQ(failing.GetString("builtin", "x"), "B");
  // A failed fetch must not leave a cache file, or the next start would serve it as a cached
  // document.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache" / "remote_config.json"));

  eng::RemoteConfigDesc none = Desc();
  none.url.clear();
  eng::RemoteConfig unconfigured(none, web);
  // Without an address there is nothing to fetch, so the status is None and not Failed, yet the
  // handler is still called once.
  EXPECT_EQ(FetchOnce(unconfigured), std::pair(ConfigOrigin::Default, FetchStatus::None));

  eng::RemoteConfigDesc refused = Desc();
  refused.url = "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/config";
  eng::RemoteConfig down(refused, web);
  EXPECT_EQ(FetchOnce(down), std::pair(ConfigOrigin::Default, FetchStatus::Failed));
}

TEST_F(RemoteConfigTest, IgnoresABrokenCacheFileAndSendsAttributesAsQuery) {
  std::filesystem::create_directories(dir_ / "cache");
  std::ofstream(dir_ / "cache" / "remote_config.json") << "{\"googleplay_iap_key\": 3";
  eng::WebClient web;
  Serve(500, "");
  eng::RemoteConfig config(Desc(), web);
  EXPECT_EQ(FetchOnce(config), std::pair(ConfigOrigin::Default, FetchStatus::Failed));
  EXPECT_EQ(config.GetString("googleplay_iap_key", "D1"), "D1");

  Serve(200, "{}");
  std::optional<FetchStatus> seen;
  config.AddFetchHandler([&](ConfigOrigin, FetchStatus s) { seen = s; });
  // The space and the "&" must be escaped. Sent as they are, "a&b" would split into two parameters
  // and the server would count three instead of two.
  config.Fetch({{"user id", "a&b"}}, {{"version", "1"}});
  for (int i = 0; i < 5000 && !seen; ++i) {
    config.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(seen, FetchStatus::Success);
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_EQ(lastQuery_, 2u);
}

TEST_F(RemoteConfigTest, AHandlerCanRemoveItselfAndRemovedHandlersAreNotCalled) {
  eng::WebClient web;
  Serve(200, "{}");
  eng::RemoteConfig config(Desc(), web);
  int first = 0, second = 0;
  eng::RemoteConfig::HandlerId secondId = 0;
  // Both ids are captured by reference, because neither is known yet when this lambda is made. It
  // removes handlers while they are being called, so the second one must be skipped in the same
  // round, while the handler added later by FetchOnce must still get its call.
  eng::RemoteConfig::HandlerId firstId = config.AddFetchHandler([&](ConfigOrigin, FetchStatus) {
    ++first;
    config.RemoveFetchHandler(firstId);
    config.RemoveFetchHandler(secondId);
  });
  secondId = config.AddFetchHandler([&](ConfigOrigin, FetchStatus) { ++second; });
  FetchOnce(config);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

}  // namespace
