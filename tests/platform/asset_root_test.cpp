/*
 * Checks how eng::FindAssetRoot picks the folder that holds assets/shaders and scene/data from the
 * command line, the WORKSHOP_ASSETS variable, an installed data folder or the source tree. The
 * fixture builds candidate folders in a temp directory and passes in a made-up environment and
 * program folder, so its tests depend neither on the real environment nor on where the test binary
 * lies. The test at the end uses no fixture and looks for the build's own source tree.
 */
#include "engine/platform/asset_root.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

class AssetRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time in separate folders.
    // Clearing the folder first removes what an aborted run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("asset_root_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "prefix" / "bin");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Makes dir/<name> an asset folder (assets/shaders and scene/data) and returns its path.
  std::string Root(const std::string& name) {
    fs::create_directories(dir_ / name / "assets" / "shaders");
    fs::create_directories(dir_ / name / "scene" / "data");
    return (dir_ / name).string();
  }
  // Installed data is found from the program's place: prefix/bin leads to
  // prefix/share/controller-workshop. Once a test has called this, the installed rule can apply
  // for the rest of that test.
  std::string Installed() {
    fs::create_directories(dir_ / "prefix" / "share" / "controller-workshop" / "assets" / "shaders");
    fs::create_directories(dir_ / "prefix" / "share" / "controller-workshop" / "scene" / "data");
    return (dir_ / "prefix" / "share" / "controller-workshop").string();
  }
  eng::AssetRootSources Sources(std::string commandLine, std::map<std::string, std::string> env,
                                std::string sourceDir) {
    // The lambda keeps its own copy of env, so it stays valid after this call returns. A name
    // missing from the map reads as unset, which is distinct from set but empty.
    return {.commandLine = std::move(commandLine),
            .getEnv = [env](const char* name) -> std::optional<std::string> {
              auto it = env.find(name);
              if (it == env.end()) return std::nullopt;
              return it->second;
            },
            .programDir = (dir_ / "prefix" / "bin").string() + "/",
            .sourceDir = std::move(sourceDir)};
  }

  fs::path dir_;
};

TEST_F(AssetRootTest, TheFirstRuleThatAppliesWinsInTheDocumentedOrder) {
  const std::string cli = Root("cli"), env = Root("env"), source = Root("source");
  // The trailing slash given here must be gone from the resulting path.
  EXPECT_EQ(eng::FindAssetRoot(Sources(cli + "/", {{"WORKSHOP_ASSETS", env}}, source)).path, cli);
  EXPECT_EQ(eng::FindAssetRoot(Sources(cli, {}, source)).how, "--assets");

  eng::AssetRootResult r = eng::FindAssetRoot(Sources("", {{"WORKSHOP_ASSETS", env}}, source));
  EXPECT_EQ(r.path, env);
  EXPECT_EQ(r.how, "WORKSHOP_ASSETS");

  // Without either, an installed data folder beside the program comes before the source tree.
  r = eng::FindAssetRoot(Sources("", {{"WORKSHOP_ASSETS", ""}}, source));
  // An empty WORKSHOP_ASSETS counts as unset, and Installed() has not run yet, which leaves the
  // source tree.
  EXPECT_EQ(r.path, source);
  EXPECT_EQ(r.how, "the source tree");
  const std::string installed = Installed();
  r = eng::FindAssetRoot(Sources("", {}, source));
  EXPECT_EQ(r.path, installed);
  EXPECT_EQ(r.how, "the installed data folder");
}

TEST_F(AssetRootTest, AFolderTheUserNamedMustHoldTheFilesAndNothingElseIsTried) {
  const std::string good = Root("good");
  // Usable installed and source folders exist for all the cases, so a search that wrongly went on
  // past the named folder would succeed and fail the ok() check.
  Installed();
  fs::create_directories(dir_ / "half" / "assets" / "shaders");  // no scene/data
  const struct {
    std::string cli, env, says;
  } cases[] = {
      {(dir_ / "missing").string(), "", "no such folder"},
      {(dir_ / "half").string(), good, "no scene/data"},
      {"", (dir_ / "good" / "assets").string(), "no assets/shaders"},
  };
  for (const auto& c : cases) {
    const eng::AssetRootResult r =
        eng::FindAssetRoot(Sources(c.cli,
                                   c.env.empty() ? std::map<std::string, std::string>{}
                                                 : std::map<std::string, std::string>{{"WORKSHOP_ASSETS", c.env}},
                                   good));
    EXPECT_FALSE(r.ok()) << c.cli << c.env;
    EXPECT_NE(r.error.find(c.cli.empty() ? "WORKSHOP_ASSETS" : "--assets"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST_F(AssetRootTest, NothingFoundSaysWhereItLookedAndHowToPointTheProgramAtTheFiles) {
  // Neither fallback exists here: Installed() was not called and "gone" is not created.
  const eng::AssetRootResult r = eng::FindAssetRoot(Sources("", {}, (dir_ / "gone").string()));
  EXPECT_FALSE(r.ok());
  EXPECT_NE(
      r.error.find("the installed data folder '" + (dir_ / "prefix" / "share" / "controller-workshop").string() + "'"),
      std::string::npos)
      << r.error;
  EXPECT_NE(r.error.find("the source tree '" + (dir_ / "gone").string() + "'"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("--assets DIR"), std::string::npos) << r.error;
}

TEST(AssetRoot, ThisBuildFindsItsSourceTree) {
  const eng::AssetRootResult r =
      eng::FindAssetRoot({.commandLine = "", .getEnv = [](const char*) { return std::optional<std::string>(); }});
  ASSERT_TRUE(r.ok()) << r.error;
  // Compares the folders themselves, so two spellings of the same path still match.
  EXPECT_TRUE(fs::equivalent(r.path, WORKSHOP_SOURCE_DIR)) << r.path;
}

}  // namespace
