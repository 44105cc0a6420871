/*
 * Checks how deployment settings are merged from a JSON file and environment variables, and what
 * reaches the log meanwhile. A map replaces the process environment, so the results don't depend
 * on the machine's real variables. Tests that need a file write it to a scratch folder and pass
 * its path to the loader together with the fake lookup.
 */
#include "services/deploy_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/log.h"

namespace {

struct FakeEnv {
  std::map<std::string, std::string> vars;
  // The lookup captures this and reads vars when called, so the FakeEnv must outlive the returned
  // sources. A name not in the map gives nullopt, which differs from a variable set to empty text.
  eng::DeploySources Sources(std::string file = {}) const {
    return {.filePath = std::move(file), .getEnv = [this](const char* name) -> std::optional<std::string> {
              auto it = vars.find(name);
              if (it == vars.end()) return std::nullopt;
              return it->second;
            }};
  }
};

class DeployConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("deploy_config_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    // A sink installed by a test refers to that test's local vector, which is already gone here,
    // so it must be replaced before anything else logs.
    eng::SetLogSink({});
  }
  std::string Write(const std::string& text) {
    const auto path = dir_ / "deploy.json";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the path is returned.
    std::ofstream(path) << text;
    return path.string();
  }
  std::filesystem::path dir_;
};

TEST_F(DeployConfigTest, ReadsTheFileAndLetsTheEnvironmentWin) {
  const std::string file = Write(R"({"telemetry_url":"https://file.example","telemetry_key":"0123456789abcdef",
      "client_tag":"FILETAG","remote_config_url":"https://file.example/cfg","store_build":"Amazon",
      "terms_url":"https://file.example/terms","application_id":"com.file"})");
  FakeEnv env{{{"WORKSHOP_TELEMETRY_URL", "http://127.0.0.1:9000/"}, {"WORKSHOP_STORE_BUILD", "Googleplay"}}};
  const DeployConfig c = LoadDeployConfig(env.Sources(file));
  EXPECT_EQ(c.telemetryUrl, "http://127.0.0.1:9000/");
  // The base address ends in a slash, yet the link has only one slash before "api".
  EXPECT_EQ(c.TelemetryLink(), "http://127.0.0.1:9000/api/v1/analytics/event");
  EXPECT_EQ(c.telemetryKey, "0123456789abcdef");
  EXPECT_EQ(c.clientTag, "FILETAG");
  EXPECT_EQ(c.remoteConfigUrl, "https://file.example/cfg");
  EXPECT_EQ(c.storeBuild, "Googleplay");
  EXPECT_EQ(c.termsUrl, "https://file.example/terms");
  EXPECT_EQ(c.applicationId, "com.file");
}

TEST_F(DeployConfigTest, FindsTheFileInTheConfigurationFolders) {
  FakeEnv env{{{"WORKSHOP_CONFIG_DIR", "/a"}, {"XDG_CONFIG_HOME", "/b"}, {"HOME", "/h"}}};
  // WORKSHOP_CONFIG_DIR is used as it stands, while the two fallbacks get a controller-workshop
  // subfolder, below .config in the case of HOME.
  EXPECT_EQ(eng::DefaultDeployConfigPath(env.Sources()), "/a/deploy.json");
  env.vars.erase("WORKSHOP_CONFIG_DIR");
  EXPECT_EQ(eng::DefaultDeployConfigPath(env.Sources()), "/b/controller-workshop/deploy.json");
  env.vars.erase("XDG_CONFIG_HOME");
  EXPECT_EQ(eng::DefaultDeployConfigPath(env.Sources()), "/h/.config/controller-workshop/deploy.json");
}

TEST_F(DeployConfigTest, ABrokenFileIsLoggedAndIgnoredAndTheKeyIsNeverLogged) {
  std::vector<std::string> lines;
  eng::SetLogSink([&](eng::LogLevel, const char*, const std::string& m) { lines.push_back(m); });
  FakeEnv env{{{"WORKSHOP_TELEMETRY_KEY", "S3CRETS3CRETS3CR"}}};
  // A value of the wrong type costs only its own field: client_tag stays empty while terms_url is
  // still read. This gives one log line and the unparsable file below gives the second.
  DeployConfig c = LoadDeployConfig(env.Sources(Write("{\"client_tag\": 5, \"terms_url\": \"t\"}")));
  EXPECT_EQ(c.termsUrl, "t");
  EXPECT_TRUE(c.clientTag.empty());
  c = LoadDeployConfig(env.Sources(Write("not json")));
  EXPECT_TRUE(c.termsUrl.empty());
  EXPECT_EQ(c.telemetryKey, "S3CRETS3CRETS3CR");
  ASSERT_EQ(lines.size(), 2u);
  const std::string description = c.Describe();
  EXPECT_EQ(description.find("S3CRET"), std::string::npos);
  EXPECT_NE(description.find("key set"), std::string::npos);
  for (const auto& l : lines) EXPECT_EQ(l.find("S3CRET"), std::string::npos);
  EXPECT_TRUE(DeployConfig{}.TelemetryLink().empty());
  // An address that already carries the event path is returned unchanged, not extended a second
  // time.
  EXPECT_EQ(DeployConfig{.telemetryUrl = "https://h/api/v1/analytics/event"}.TelemetryLink(),
            "https://h/api/v1/analytics/event");
}

}  // namespace
