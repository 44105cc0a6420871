// Two games in one process (tools and tests make several): the game-state broadcast list is class-wide,
// so a camera of a game that is gone must not be called when the other game changes state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "engine/core/scene.h"
#include "game/game_manager.h"

namespace {

std::unique_ptr<app::GameApp> MakeGame(const std::string& dir) {
  std::filesystem::remove_all(dir);
  app::Options o;
  o.drive = true;
  o.display = app::DisplayMode::Headless;
  o.dataDir = dir;
  o.assetsDir = WORKSHOP_SOURCE_DIR;
  auto g = std::make_unique<app::GameApp>(o);
  EXPECT_TRUE(g->ok()) << g->error();
  for (int i = 0; i < 3; ++i) g->Step();
  return g;
}

TEST(TwoGames, TheSecondGamesBroadcastReachesItsOwnCameraAfterTheFirstGameIsGone) {
  const std::string base = ::testing::TempDir() + "two_games_" + std::to_string(::getpid());
  auto first = MakeGame(base + "_first");
  auto second = MakeGame(base + "_second");
  ASSERT_EQ(game::GameManager::instance, second->scene().Find("Managers")->GetComponent<game::GameManager>());
  first.reset();

  eng::Transform& camera = second->scene().Find("Main Camera")->transform();
  const glm::vec3 before = camera.position();
  game::GameManager::instance->ChangeState(game::GameState::CleanController);
  for (int i = 0; i < 90; ++i) second->Step();
  EXPECT_GT(glm::length(camera.position() - before), 0.1f) << "the second game's camera did not fly";
  second.reset();
  std::filesystem::remove_all(base + "_first");
  std::filesystem::remove_all(base + "_second");
}

}  // namespace
