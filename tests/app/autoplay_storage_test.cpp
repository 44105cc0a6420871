// `workshop --autoplay` on a disk too small for everything it stores: the coins must still be stored,
// and the run must say that something was not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/autoplay.h"
#include "content/user_data.h"
#include "engine/platform/settings.h"
#include "support/disk_quota.h"

namespace {

namespace fs = std::filesystem;

TEST(AutoplayStorage, OnASmallDiskTheCoinsAreStoredAndTheRunReportsTheImageItCouldNotStore) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("autoplay_storage_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  app::Options options;
  options.autoplay = 1;  // the first customer gets the colour dip, whose liquid image is stored (~160 KB)
  options.display = app::DisplayMode::Headless;
  options.displayChosen = true;
  options.dataDir = dir.string();
  int code = -1;
  std::string out;
  {
    DiskQuota disk(120 * 1024);
    ::testing::internal::CaptureStdout();
    code = app::RunAutoplay(options);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_GT(disk.Refusals(), 0) << "the disk never ran out: the test shows nothing";
  }
  const nlohmann::json summary = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(summary.is_discarded()) << out;
  EXPECT_EQ(summary["ok"], false) << out;
  EXPECT_EQ(code, 3);
  EXPECT_EQ(summary["customersServed"], 1);
  EXPECT_EQ(summary["unsaved"], nlohmann::json::array({"tempTexture1"})) << out;

  auto store = eng::Settings::Open((dir / "settings.db").string());
  const UserDataReadResult record = ReadUserData(store->GetString("user_data"));
  ASSERT_TRUE(record.ok) << record.error;
  EXPECT_EQ(record.data.money, summary["coins"].get<int>());
  EXPECT_GT(record.data.money, 0);
  EXPECT_EQ(store->GetInt("Rated"), 1);
  store.reset();
  fs::remove_all(dir);
}

}  // namespace
