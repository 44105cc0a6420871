// What the game lets the player hear, as the driver reports it: the scrape sound while the tool is on
// the shell, the done sound when cleaning is committed and when the controller is handed back, a coin
// sound for each coin that lands.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customers/character_stage.h"
#include "game/game_manager.h"
#include "stages/buttons/button_stage.h"
#include "stages/clean/clean_stage.h"
#include "support/headless_game.h"

namespace {

class SoundsTest : public HeadlessGameTest {
 protected:
  // Names of the sounds the driver's state lists, oldest first.
  std::vector<std::string> Heard() {
    std::vector<std::string> names;
    const nlohmann::json state = Command(R"({"cmd":"state"})");
    for (const auto& s : state.at("sounds")) names.push_back(s.at("name").get<std::string>());
    return names;
  }
  int Count(const std::string& name) {
    int n = 0;
    for (const std::string& s : Heard()) n += s == name ? 1 : 0;
    return n;
  }
  void Pointer(const char* action, float x, float y) {
    Command(std::string(R"({"cmd":"pointer","action":")") + action + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
            std::to_string(y) + "}");
  }
  customers::CharacterStage& character() {
    return *Obj("Stages/0 Character").GetComponent<customers::CharacterStage>();
  }
};

TEST_F(SoundsTest, ScrapeWhileOnTheShellDoneWhenCleanAndOnHandBackACoinPerCoin) {
  Frames(2);
  EXPECT_TRUE(Heard().empty()) << "nothing plays at the counter by itself";

  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  EXPECT_EQ(Heard(), std::vector<std::string>{"click"});
  Seconds(3.2);  // the shell comes down, the tool takes input
  EXPECT_EQ(Count("scrape"), 0) << "no scraping before the finger is down";
  float x = 640, y = 600;
  Pointer("move", x, y);
  Frames(1);
  Pointer("down", x, y);
  Frames(1);
  for (int i = 0; i < 20; ++i) {
    Pointer("move", x, y -= 6);
    Frames(1);
  }
  EXPECT_EQ(Count("scrape"), 1) << "started once, looping while the tool stays on the shell";
  Pointer("up", x, y);
  Frames(1);

  Obj("Stages/1 Clean").GetComponent<stages::CleanStage>()->CommitEnd();
  Frames(1);
  EXPECT_EQ(Heard().back(), "done");

  game::GameManager::instance->SelectStage(game::kButtonStage);
  Seconds(1.8);
  auto* buttons = Obj("Stages/6 Buttons").GetComponent<buttons::ButtonStage>();
  ASSERT_FALSE(buttons->coins.empty());
  ASSERT_TRUE(Press("UI/6 Buttons Screen/Done"));
  Seconds(0.75 + 1.0 + 0.1);  // presentation, couch scene, then the celebration
  EXPECT_EQ(Count("done"), 2) << "the hand-back plays the done sound";
  EXPECT_EQ(Count("coin"), 0) << "no coin before the payout";
  Seconds(5.0 + 1.5);  // the payout: every coin has landed
  EXPECT_EQ(Count("coin"), int(buttons->coins.size()));
  const nlohmann::json last = Command(R"({"cmd":"state"})").at("sounds").back();
  EXPECT_EQ(last.at("name"), "coin");
  EXPECT_GT(last.at("frame").get<int>(), 0);
  EXPECT_EQ(last.at("source"), "Stages/6 Buttons/Coin Sound");
}

}  // namespace
