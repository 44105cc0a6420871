// Two copies of the game on one data folder would each write back their own record, the later over the
// earlier's coins: the second copy does not start, and says why. A copy that ended (or died: the lock is
// the operating system's and goes with the process) leaves the folder free.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "engine/platform/instance_lock.h"
#include "engine/platform/settings.h"

namespace {

namespace fs = std::filesystem;

class OneCopyPerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("one_copy_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::unique_ptr<app::GameApp> Start() {
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_.string();
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    return std::make_unique<app::GameApp>(o);
  }
  fs::path dir_;
};

TEST_F(OneCopyPerFolder, ASecondCopyOnTheSameFolderRefusesToStartAndTheFirstKeepsItsCoins) {
  auto first = Start();
  ASSERT_TRUE(first->ok()) << first->error();
  first->settings().SetString("user_data", R"({"money":30})");
  first->Step();

  auto second = Start();
  EXPECT_FALSE(second->ok());
  EXPECT_NE(second->error().find("another copy of the game is running with the data folder " + dir_.string()),
            std::string::npos)
      << second->error();
  second.reset();  // a copy that did not start writes nothing
  EXPECT_EQ(first->settings().GetString("user_data"), R"({"money":30})");

  // Another process is kept out the same way, and a process that ended leaves the folder free.
  const std::string lockFile = (dir_ / (std::string(app::kSettingsFile) + ".lock")).string();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(eng::InstanceLock::Take(lockFile).status == eng::InstanceLock::Status::Held ? 0 : 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process could take the folder";

  first.reset();
  auto again = Start();
  ASSERT_TRUE(again->ok()) << again->error();
  EXPECT_EQ(again->settings().GetString("user_data"), R"({"money":30})");
}

}  // namespace
