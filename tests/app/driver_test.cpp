/*
 * Tests the driver that controls a headless game through one-line JSON commands. Each test sends
 * lines and compares the answers with the live scene, the settings store or a file on disk. Most
 * go through Send, which parses the answer and checks that it has an "ok" field; PressTest builds
 * on it to walk through the screens by pressing controls. Commands act on the game as the earlier
 * ones left it, so their order within a test matters, and time passes only when a command steps
 * frames.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/user_manager.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/crypto.h"
#include "engine/platform/settings.h"
#include "stages/clean/clean_stage.h"
#include "support/file_size_limit.h"
#include "support/headless_game.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Json = nlohmann::json;

class DriverTest : public HeadlessGameTest {
 protected:
  // Returns the answer even when the check fails, so it uses EXPECT: gtest's ASSERT macros need a
  // function that returns void. Whether "ok" is true or false is left to the caller.
  Json Send(const std::string& line) {
    Json j = Command(line);
    EXPECT_TRUE(j.contains("ok")) << j.dump();
    return j;
  }
};

TEST_F(DriverTest, StateStepAndObjectAnswerWithTheGameAsItIs) {
  Json s = Send(R"({"cmd":"state"})");
  EXPECT_EQ(s["ok"], true);
  EXPECT_EQ(s["gameState"], "SelectCharacter");
  EXPECT_EQ(s["stage"], 0);
  EXPECT_EQ(s["gallery"], 0);
  EXPECT_TRUE(s["recording"].is_null());
  // Counted from where the game is (the fixture has accepted the terms already).
  const uint64_t frame0 = scene().time().frameCount;
  const double time0 = scene().time().time;
  Json st = Send(R"({"cmd":"step","seconds":1.5})");
  // Seconds are turned into whole frames at 60 per second: 1.5 × 60 = 90.
  EXPECT_EQ(st["frame"], frame0 + 90);
  EXPECT_NEAR(st["time"].get<double>(), time0 + 1.5, 1e-9);
  Json l = Send(R"({"cmd":"object","path":"Directional Light"})");
  EXPECT_EQ(l["ok"], true);
  EXPECT_EQ(l["components"], Json::array({"Light"}));
  ASSERT_EQ(l["eulerAngles"].size(), 3u);
  Json objects = Send(R"({"cmd":"objects"})");
  const auto& paths = objects["objects"];
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Controllers/XBox"), paths.end());
  Send(R"({"cmd":"quit"})");
  EXPECT_TRUE(driver_->quitRequested());
}

TEST_F(DriverTest, BadCommandsAnswerWithAnErrorAndTheDriverGoesOn) {
  // The lines fail at different levels: broken JSON, a root that is not an object, a missing or
  // unknown command, then missing, mistyped or out-of-range arguments.
  const char* bad[] = {
      "{not json",
      "[1,2]",
      R"({"nocmd":1})",
      R"({"cmd":"fly"})",
      R"({"cmd":"object","path":"No/Such"})",
      R"({"cmd":"object"})",
      R"({"cmd":"step","frames":-3})",
      R"({"cmd":"step","seconds":"soon"})",
      R"({"cmd":"pointer","action":"wiggle","x":1,"y":2})",
      R"({"cmd":"key","key":"Space","action":"hold"})",
      R"({"cmd":"touch","action":"down","x":1,"y":2})",
      R"({"cmd":"screenshot","out":"/tmp/x.png"})",
  };
  for (const char* line : bad) {
    Json j = Send(line);
    EXPECT_EQ(j["ok"], false) << line;
    EXPECT_TRUE(j["error"].is_string() && !j["error"].get<std::string>().empty()) << line;
  }
  // A normal command after all the refusals shows that none of them stopped the driver.
  EXPECT_EQ(Send(R"({"cmd":"state"})")["ok"], true);
}

TEST_F(DriverTest, NumbersThatDoNotFitAreRefusedNotWrappedOrCoerced) {
  // A careless conversion would turn several of these into plausible values: 2^40 and 2^32 cut to
  // 32 bits both become 0, 1.5 becomes 1, and 18446744073709551615 read as a signed 64-bit number
  // is -1. The last line hides a NUL between two valid commands; code that stopped at the NUL
  // would step a frame. They are std::string because a char pointer would lose everything after
  // it.
  const std::string hostile[] = {
      R"({"cmd":"pointer","action":"move","x":1e39,"y":2})",  // finite as a double, infinite as a float
      R"({"cmd":"pointer","action":"down","x":1,"y":-1e300})",
      R"({"cmd":"touch","id":1099511627776,"action":"down","x":1,"y":2})",  // 2^40
      R"({"cmd":"touch","id":-1,"action":"down","x":1,"y":2})",
      R"({"cmd":"touch","id":1.5,"action":"down","x":1,"y":2})",
      R"({"cmd":"texture","path":"Controllers/XBox","slot":4294967296,"out":"/tmp/never.png"})",  // 2^32
      R"({"cmd":"texture","path":"Controllers/XBox","slot":"1","out":"/tmp/never.png"})",
      R"({"cmd":"texture","path":"Controllers/XBox","property":7,"out":"/tmp/never.png"})",
      R"({"cmd":"step","frames":18446744073709551615})",
      R"({"cmd":"step","seconds":1e39})",
      std::string(R"({"cmd":"step","frames":1})") + '\0' + R"({"cmd":"quit"})",
  };
  const uint64_t frame0 = scene().time().frameCount;  // after the fixture accepted the terms
  for (const std::string& line : hostile) {
    Json j = Send(line);
    EXPECT_EQ(j["ok"], false) << line;
    EXPECT_FALSE(j.value("error", "").empty()) << line;
  }
  EXPECT_FALSE(driver_->quitRequested());
  EXPECT_EQ(scene().time().frameCount, frame0) << "no refused line may step the game";
  // The refused move must not leave an infinite coordinate behind, and the refused "down" must not
  // leave the button held.
  const glm::vec2 p = scene().input().mousePosition();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_FALSE(scene().input().GetMouseButton(0));
}

TEST_F(DriverTest, StoredBytesThatAreNotUtf8AreListedAsMarkedBase64) {
  // The length is given because the data holds a NUL after its first eight bytes; without it the
  // string would end there and lose the last three.
  const std::string png("\x89PNG\r\n\x1a\n\0\xff\xfe", 11);
  game_->settings().SetString("raw", png);
  // 0xC3 needs a following byte from 0x80 to 0xBF, and 0x28 is an ordinary bracket. The player
  // record gets the same marking as other keys.
  game_->settings().SetString(UserManager::kKey, "{\"money\":\xc3\x28}");  // a broken two-byte sequence
  game_->settings().SetString("plain", "caf\xc3\xa9");                     // good UTF-8 stays text
  const std::string answer = driver_->Handle(R"({"cmd":"settings"})");
  // Parsed with exceptions off, so an answer that is not valid JSON gives a discarded value and a
  // readable failure showing the text.
  Json j = Json::parse(answer, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << answer;
  ASSERT_EQ(j["ok"], true);
  EXPECT_EQ(j["settings"]["plain"], "caf\xc3\xa9");
  // Has to stop the test on failure: looking up "base64" in a plain string value would throw.
  ASSERT_TRUE(j["settings"]["raw"].is_object()) << j["settings"]["raw"].dump();
  EXPECT_EQ(eng::Base64Decode(j["settings"]["raw"]["base64"].get<std::string>()), png);
  EXPECT_EQ(eng::Base64Decode(j["settings"][UserManager::kKey]["base64"].get<std::string>()),
            game_->settings().GetString(UserManager::kKey));
}

TEST_F(DriverTest, ATextureWriteThatFailsLeavesWhatWasAtTheOutputPath) {
  const std::string out = dir_ + "/liquid.png";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // command runs.
  std::ofstream(out) << "kept";
  const std::string cmd = R"({"cmd":"texture","path":"Room/Bowl/Liquid","slot":0,"out":")" + out + R"("})";
  {
    // The limit lasts only to the end of this block, which lets the second attempt below succeed.
    const FileSizeLimit small(100);  // the PNG does not fit
    EXPECT_EQ(Send(cmd)["ok"], false);
  }
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  // With room, the same command replaces the file with the picture.
  EXPECT_EQ(Send(cmd)["ok"], true);
  // The old content was 4 bytes, so a size above 100 shows both that the file was replaced and
  // that the picture really exceeds the limit used above.
  EXPECT_GT(std::filesystem::file_size(out), 100u);
}

TEST_F(DriverTest, SettingsListsStoredValues) {
  game_->settings().SetInt("Rated", 1);
  Send(R"({"cmd":"step","frames":1})");
  Json s = Send(R"({"cmd":"settings"})");
  // Values are listed as text, so the stored integer 1 comes back as the string "1".
  EXPECT_EQ(s["settings"]["Rated"], "1");
}

TEST_F(DriverTest, APaymentShowsInStateAndInTheStoredPlayerRecord) {
  ASSERT_NE(UserManager::instance, nullptr);
  UserManager::instance->AddCoins(10);
  Send(R"({"cmd":"step","frames":1})");
  EXPECT_EQ(Send(R"({"cmd":"state"})")["coins"], 10);
  Json s = Send(R"({"cmd":"settings"})");
  ASSERT_TRUE(s["settings"].contains("user_data"));
  // The record is JSON stored as a string, so this searches its text, written without a space
  // after the colon.
  EXPECT_NE(s["settings"]["user_data"].get<std::string>().find("\"money\":10"), std::string::npos);
}

TEST_F(DriverTest, KeyTapIsSeenAsDownInOneFrameAndUpInTheNext) {
  bool sawDown = false, sawUp = false;
  eng::Scene& scene = game_->scene();
  scene.AddPhaseHook(eng::FramePhase::Gestures, [&] {
    // Down and up are each true in a different frame, and the hook runs in both, so the results
    // are gathered with |=; plain assignment would let the later frame erase the first. The tap
    // runs its own frames, as no step command is sent.
    sawDown |= scene.input().GetKeyDown("N");
    sawUp |= scene.input().GetKeyUp("N");
  });
  EXPECT_EQ(Send(R"({"cmd":"key","key":"N","action":"tap"})")["ok"], true);
  EXPECT_TRUE(sawDown);
  EXPECT_TRUE(sawUp);
}

}  // namespace

namespace {

class PressTest : public DriverTest {
 protected:
  int Stage() { return Send(R"({"cmd":"state"})")["stage"].get<int>(); }
};

TEST_F(PressTest, TheStageControlsAreReachedThroughTheRealInputPath) {
  EXPECT_FALSE(Press("UI/Stage Selector/Card/Spray")) << "a hidden screen's control cannot be pressed";
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  EXPECT_EQ(Stage(), 1);
  // Cleaning itself is scraped in the clean stage's own tests; here it is completed directly, once its
  // opening motion is over, so the selector appears.
  Send(R"({"cmd":"step","seconds":3})");
  auto* clean = game_->scene().Find("Stages/1 Clean")->GetComponent<stages::CleanStage>();
  ASSERT_NE(clean, nullptr);
  clean->CommitEnd();
  Send(R"({"cmd":"step","seconds":1.2})");
  EXPECT_EQ(Send(R"({"cmd":"object","path":"UI/Stage Selector"})")["activeSelf"], true);
  ASSERT_TRUE(Press("UI/Stage Selector/Card/Spray"));
  EXPECT_EQ(Stage(), 4);
  EXPECT_EQ(Send(R"({"cmd":"object","path":"UI/Stage Selector"})")["activeSelf"], false);
  // The spray stage's done button ends the free pass: the model's stencil picker opens.
  ASSERT_TRUE(Press("UI/4 Spray Screen/Done Button/Done"));
  // Still stage 4: this press changes the mode within the spray stage and does not leave it.
  EXPECT_EQ(Stage(), 4);
  EXPECT_EQ(Send(R"({"cmd":"object","path":"UI/4 Spray Screen/Stencils XBox"})")["activeSelf"], true);
}

TEST_F(PressTest, WhereFindsControlsAndObjectsOnTheScreen) {
  // A shown control: its press point, reachable; the same point a press uses.
  Json accept = Send(R"({"cmd":"where","path":"UI/0 Character Screen/Accept"})");
  ASSERT_EQ(accept["ok"], true) << accept.dump();
  EXPECT_EQ(accept["kind"], "control");
  EXPECT_EQ(accept["pressable"], true);
  EXPECT_EQ(accept["screen"], Json::array({1280, 720}));
  const float x = accept["x"], y = accept["y"];
  EXPECT_TRUE(x > 0 && x < 1280 && y > 0 && y < 720) << accept.dump();
  // A scene object in view: where the main camera sees it.
  Json shell = Send(R"({"cmd":"where","path":"Controllers/XBox"})");
  ASSERT_EQ(shell["ok"], true) << shell.dump();
  EXPECT_EQ(shell["kind"], "object");
  EXPECT_FALSE(shell.contains("pressable"));
  // Pressing at the spot "where" gave takes the real input path into the next stage.
  Send(R"({"cmd":"pointer","action":"down","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}");
  // Press and release each get a frame of their own, so the game sees the button go down before it
  // comes up.
  Send(R"({"cmd":"step","frames":1})");
  Send(R"({"cmd":"pointer","action":"up","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}");
  Send(R"({"cmd":"step","frames":1})");
  EXPECT_EQ(Stage(), 1);
  // A missing path and an unknown one are both answered with an error.
  EXPECT_EQ(Send(R"({"cmd":"where"})")["ok"], false);
  EXPECT_EQ(Send(R"({"cmd":"where","path":"No/Such"})")["ok"], false);
}

}  // namespace
