#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "content/catalog_manager.h"
#include "engine/core/scene.h"

namespace {

// The program's catalogue serves the shipped content to the stages through the CatalogManager.
TEST(CatalogWiring, TheGameLoadsTheShippedButtonSetsAndPatternsOverFrames) {
  const std::string dir = ::testing::TempDir() + "catalog_wiring_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  app::Options o;
  o.drive = true;
  o.display = app::DisplayMode::Headless;
  o.dataDir = dir;
  o.assetsDir = WORKSHOP_SOURCE_DIR;
  app::GameApp game(o);
  ASSERT_NE(CatalogManager::instance, nullptr);
  ButtonSetList buttons;
  std::vector<std::shared_ptr<eng::Texture>> patterns;
  int done = 0;
  CatalogManager::instance->LoadButtons(buttons, [&] { ++done; });
  CatalogManager::instance->LoadPatterns(patterns, [&] { ++done; });
  // Images decode on a worker thread: give it real time while the frames run.
  for (int i = 0; i < 20000 && done < 2; ++i) {
    game.Step();
    ::usleep(1000);
  }
  EXPECT_EQ(done, 2);
  EXPECT_GE(buttons.size(), 8u);
  EXPECT_GE(patterns.size(), 8u);
}

}  // namespace
