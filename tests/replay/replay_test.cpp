// Recording a session and playing it back: an autoplay run of one customer per decoration replays
// headless to the same stage changes at the same frames, the same coins and the same painted texels;
// a recording of another build, from other settings or damaged is refused with a message saying why.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/game_app.h"
#include "app/recording.h"
#include "app/replay.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"

namespace {

namespace fs = std::filesystem;

class ReplayTest : public ::testing::Test {
 protected:
  // One customer per decoration: colour dip, pattern dip, spray and stickers (the patterns, stencils and
  // stickers come from the catalogue, whose deliveries are tied to the frame count in both runs).
  static constexpr int kCustomers = 4;

  void SetUp() override {
    root_ = ::testing::TempDir() + "replay_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  app::Options Headless(const std::string& data) const {
    app::Options o;
    o.display = app::DisplayMode::Headless;
    o.displayChosen = true;
    o.dataDir = root_ + "/" + data;
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    return o;
  }
  // Serves `customers` with the built-in player, recording to `file`; the player's summary.
  nlohmann::ordered_json RecordAutoplay(int customers, const std::string& file, const std::string& data) {
    app::Options o = Headless(data);
    o.recordFile = file;  // as `--record` gives it: a recorded run is frame-locked like its replay
    app::GameApp game(o);
    std::string error;
    EXPECT_TRUE(game.StartRecording(file, error)) << error;
    app::AutoPlayer player(game, {.customers = customers});
    return player.Run();
  }
  nlohmann::ordered_json Replay(const std::string& file, const std::string& data) {
    app::Options o = Headless(data);
    o.replayFile = file;
    return app::ReplayRecording(o);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  std::string root_;
};

TEST_F(ReplayTest, AnAutoplayCustomerReplaysToTheSameStagesCoinsAndPaint) {
  const std::string file = root_ + "/session.cwrec";
  const nlohmann::ordered_json summary = RecordAutoplay(kCustomers, file, "recorded");
  ASSERT_EQ(summary["ok"], true) << summary.dump(2);

  const nlohmann::ordered_json replayed = Replay(file, "fresh");
  ASSERT_EQ(replayed["ok"], true) << replayed.dump(2);
  EXPECT_EQ(replayed["coins"], summary["coins"]);
  EXPECT_EQ(replayed["complete"], true);
  // Every customer passes through at least the character, clean, one decoration and button stages.
  EXPECT_GE(replayed["checkpoints"].get<int>(), 4 * kCustomers);
}

TEST_F(ReplayTest, ARecordingOfAnotherBuildOrFromOtherSettingsIsRefusedWithTheReason) {
  const std::string file = root_ + "/session.cwrec";
  {
    app::GameApp game(Headless("recorded"));
    std::string error;
    ASSERT_TRUE(game.StartRecording(file, error)) << error;
    for (int i = 0; i < 30; ++i) game.Step();
    game.settings().SetInt("Rated", 1);  // as the first delivery does
    game.Step();
  }
  // The data folder now holds the settings the session ended with, not the ones it started from.
  const nlohmann::ordered_json otherSettings = Replay(file, "recorded");
  EXPECT_EQ(otherSettings["ok"], false);
  EXPECT_NE(otherSettings.value("error", "").find("stored settings differ"), std::string::npos) << otherSettings.dump();

  std::string text = Read(file);
  const std::string version = "\"version\":\"" + app::ProgramVersion() + "\"";
  ASSERT_NE(text.find(version), std::string::npos);
  text.replace(text.find(version), version.size(), "\"version\":\"0.0+older\"");
  Write(file, text);
  const nlohmann::ordered_json otherBuild = Replay(file, "fresh");
  EXPECT_EQ(otherBuild["ok"], false);
  EXPECT_NE(otherBuild.value("error", "").find("made by build 0.0+older"), std::string::npos) << otherBuild.dump();
}

TEST_F(ReplayTest, ACutShortRecordingStillReadsAndDamagedOnesNameTheirLine) {
  const std::string file = root_ + "/session.cwrec";
  app::GameApp game(Headless("recorded"));
  std::string error;
  ASSERT_TRUE(game.StartRecording(file, error)) << error;
  game.scene().input().FeedPointerMove(100, 200);
  game.scene().input().FeedMouseButton(0, true);
  for (int i = 0; i < 5; ++i) game.Step();
  // The run has not ended (as after a crash): what was recorded so far is on disk.
  std::optional<app::Recording> cut = app::ReadRecording(file, error);
  ASSERT_TRUE(cut) << error;
  EXPECT_FALSE(cut->complete);
  ASSERT_GE(cut->items.size(), 2u);
  EXPECT_EQ(cut->items[0].frame, 1u);
  ASSERT_TRUE(cut->items[0].event);
  EXPECT_EQ(cut->items[0].event->pos, glm::vec2(100, 200));

  const std::string good = Read(file);
  const std::string header = good.substr(0, good.find('\n', good.find('\n') + 1) + 1);
  // The header with one field's text replaced.
  auto headerWith = [&header](const std::string& field, const std::string& value) {
    const size_t at = header.find("\"" + field + "\":");
    const size_t from = at + field.size() + 3;
    const size_t to = header[from] == '[' ? header.find(']', from) + 1 : header.find_first_of(",}", from);
    return header.substr(0, from) + value + header.substr(to);
  };
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {headerWith("frameTime", "0") + "3 e\n", "frame time or screen size is out of range"},
      {headerWith("frameTime", "-1") + "3 e\n", "frame time or screen size is out of range"},
      {headerWith("size", "[0,720]") + "3 e\n", "frame time or screen size is out of range"},
      {headerWith("size", "[100000,720]") + "3 e\n", "frame time or screen size is out of range"},
      {header + "18446744073709551615 e\n", "line 3: the frame number is past any session's length"},
      {header + "3 s 1 99999\n", "line 3: a size needs w and h"},
      {"", "not a recording"},
      {"CWREC 99\n{}\n", "not a recording"},
      {"CWREC 1\n{\"version\":3}\n", "header is damaged"},
      {header + "3 m 1 2\n2 m 1 2\n", "line 4: frames go backwards"},
      {header + "3 q 1 2\n", "line 3: unknown kind"},
      {header + "3 t 1 z 5 5\n", "line 3: unknown touch action"},
      {header + "3 k zz 1\n", "line 3: the text is not hex"},
      {header + "3 m 1\n", "line 3: a pointer move needs x and y"},
  };
  for (const auto& c : cases) {
    const std::string bad = root_ + "/bad.cwrec";
    Write(bad, c.text);
    std::string why;
    EXPECT_FALSE(app::ReadRecording(bad, why)) << c.text;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
}

TEST_F(ReplayTest, TheLastMomentsKeptInMemoryHoldOnlyTheLastSecondsAndAreNotPlayedBack) {
  app::GameApp game(Headless("recorded"));
  std::string error;
  ASSERT_TRUE(game.StartRecording({}, error, 1.0)) << error;
  for (int i = 1; i <= 180; ++i) {
    game.scene().input().FeedPointerMove(float(i), 10);
    game.Step();
  }
  const std::string file = root_ + "/moments.cwrec";
  ASSERT_TRUE(game.recorder()->Dump(file));
  const std::string text = Read(file);
  EXPECT_EQ(text.find("\n100 m "), std::string::npos) << "older than a second";
  EXPECT_NE(text.find("\n170 m 170 10\n"), std::string::npos);
  EXPECT_FALSE(app::ReadRecording(file, error));
  EXPECT_NE(error.find("cannot be played back"), std::string::npos) << error;
}

}  // namespace
