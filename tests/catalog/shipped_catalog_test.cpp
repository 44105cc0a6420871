// The shipped catalogue, assets/catalog.json: every item decodes, every content file is listed, and
// the stencil masks fit the shells' top region.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/catalog_manager.h"
#include "engine/core/scene.h"
#include "engine/platform/catalog.h"
#include "engine/render/texture.h"
#include "engine/ui/catalog_images.h"
#include "tests/catalog/catalog_fixture.h"

namespace {

namespace fs = std::filesystem;
// The source directory comes in as a macro from the build, so the tests read the assets in the
// source tree.
const std::string kAssets = std::string(WORKSHOP_SOURCE_DIR) + "/assets";

// Catalogue paths of the files in assets/<folder> ending in `ext`.
std::set<std::string> FilesIn(const std::string& folder, const std::string& ext, const std::string& skip = "") {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(kAssets + "/" + folder)) {
    // Paths are made relative to the assets folder and written with forward slashes on every
    // platform, so they compare equal to the manifest's entries.
    const std::string rel = fs::relative(e.path(), kAssets).generic_string();
    if (e.is_regular_file() && e.path().extension() == ext && e.path().filename() != skip) out.insert(rel);
  }
  return out;
}

struct ShippedCatalog : ::testing::Test {
  // Declared first so that it is already capturing when the manifest is opened; tests that expect
  // an empty log cover that step too.
  catalog_test::LogCapture log;
  eng::Catalog catalog;  // worker decoding, as the game runs it
  eng::Scene scene;
  CatalogManager* manager = nullptr;

  ShippedCatalog() {
    eng::RegisterImageKinds(catalog);
    RegisterContentKinds(catalog);
    EXPECT_TRUE(catalog.OpenManifest(kAssets + "/catalog.json"));
    catalog.Attach(scene);
    scene.SetService(&catalog);
    manager = &scene.CreateObject("Managers").AddComponent<CatalogManager>();
    scene.FinishBuild();
  }
  void RunUntil(const std::function<bool()>& done) {
    // Decoding runs on a worker, so the number of frames is not fixed. The cap turns a load that
    // never finishes into a failure, and the pause leaves the worker time to decode.
    for (int i = 0; i < 20000 && !done(); ++i) {
      scene.Step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(done()) << "the loads did not finish";
  }
};

TEST_F(ShippedCatalog, ListsEveryContentFileOnce) {
  std::set<std::string> listed;
  for (const eng::ManifestItem& item : catalog.manifest().items) {
    // insert reports false in second when the path is already there, which is how a file listed
    // twice shows up.
    EXPECT_TRUE(listed.insert(item.file).second) << item.file;
    EXPECT_EQ(item.labels.size(), 1u) << item.file;
  }
  // The file sets.json describes the button sets as a group and is not an item itself, so it is
  // left out. Button pictures and stencil masks are reached through their .json records and are
  // not expected in the manifest either.
  std::set<std::string> expected;
  for (const auto& set : {FilesIn("content/stickers", ".png"), FilesIn("content/patterns", ".png"),
                          FilesIn("content/buttons", ".json", "sets.json"), FilesIn("content/stencils", ".json")})
    expected.insert(set.begin(), set.end());
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(ShippedCatalog, EveryLabelLoadsCompletelyThroughTheManager) {
  std::vector<eng::Sprite> stickers;
  std::vector<std::shared_ptr<eng::Texture>> patterns;
  ButtonSetList buttons;
  StencilList stencils[3];
  // All six callbacks share this counter, so the wait below ends only when each load has reported.
  int calls = 0;
  DoneCallback done = [&] { ++calls; };
  StencilCallback stencilDone = [&](const DecalData*) { ++calls; };
  manager->LoadStickers(stickers, done);
  manager->LoadPatterns(patterns, done);
  manager->LoadButtons(buttons, done);
  manager->LoadXboxStencils(stencils[0], stencilDone);
  manager->LoadPsStencils(stencils[1], stencilDone);
  manager->LoadSwitchStencils(stencils[2], stencilDone);
  RunUntil([&] { return calls == 6; });
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();

  EXPECT_EQ(stickers.size(), FilesIn("content/stickers", ".png").size());
  // The counts above compare the catalogue with the folder; the lower bound also catches both
  // shrinking together.
  EXPECT_GE(stickers.size(), 12u);
  for (const eng::Sprite& s : stickers) EXPECT_EQ(s.texture->width(), 256) << s.texture->name;
  EXPECT_EQ(stickers.front().texture->name, "content/stickers/grin.png") << "catalogue order";
  EXPECT_EQ(patterns.size(), FilesIn("content/patterns", ".png").size());
  EXPECT_GE(patterns.size(), 8u);
  for (const auto& p : patterns) EXPECT_EQ(p->width(), 512) << p->name;

  std::ifstream setsFile(kAssets + "/content/buttons/sets.json");
  const auto sets = nlohmann::json::parse(setsFile);
  ASSERT_EQ(buttons.size(), sets.size());
  // Entry i of sets.json must match button i, so the catalogue has to list the buttons in the same
  // order as that file.
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->Icon.file, "content/buttons/" + sets[i]["file"].get<std::string>());
    ASSERT_TRUE(buttons[i]->Icon.image);
    EXPECT_EQ(buttons[i]->Icon.image->width, 256);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(buttons[i]->color[c], sets[i]["color"][size_t(c)].get<float>());
  }
  EXPECT_GE(buttons.size(), 8u);

  for (const StencilList& model : stencils) {
    ASSERT_FALSE(model.empty());
    for (const auto& stencil : model) {
      ASSERT_GE(stencil->decals.size(), 1u);
      ASSERT_LE(stencil->decals.size(), 3u);
      EXPECT_TRUE(stencil->icon.image) << stencil->icon.file;
    }
  }
}

// Every mask is white with some alpha, sprays something and covers something in the shell's top
// region (v from 0.25 up), and leaves the sides and the underside (v below 0.25) covered.
TEST_F(ShippedCatalog, StencilMasksCoverOnlyTheTopRegion) {
  // The loads append, so the three models can share one list and be checked in one pass.
  StencilList all;
  int calls = 0;
  auto count = [&](const DecalData*) { ++calls; };
  manager->LoadXboxStencils(all, count);
  manager->LoadPsStencils(all, count);
  manager->LoadSwitchStencils(all, count);
  RunUntil([&] { return calls == 3; });
  ASSERT_GE(all.size(), 3u);
  for (const auto& stencil : all) {
    for (const Decal& layer : stencil->decals) {
      SCOPED_TRACE(layer.texture.file);
      const eng::Image& img = *layer.texture.image;
      ASSERT_EQ(img.width, 512);
      ASSERT_EQ(img.height, 512);
      size_t sprayed = 0, covered = 0, below = 0, tinted = 0;
      for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
          const eng::Rgba8 p = img.At(x, y);  // row 0 is v = 0
          if (p.r != 255 || p.g != 255 || p.b != 255) ++tinted;
          // For a height of 512 this is rows 0 to 127, the part with v below 0.25.
          if (y < img.height / 4) {
            below += p.a != 0;
          } else {
            // Partly transparent pixels count as neither sprayed nor covered, so soft edges are
            // allowed in the top region; below it even the faintest alpha fails.
            sprayed += p.a == 255;
            covered += p.a == 0;
          }
        }
      }
      EXPECT_EQ(tinted, 0u);
      EXPECT_EQ(below, 0u);
      EXPECT_GT(sprayed, 500u);
      // The top region has 512 by 384 pixels, 196608 in all, so about a tenth of it must stay
      // covered, while more than 500 fully sprayed pixels rule out an empty mask.
      EXPECT_GT(covered, 20000u);
    }
  }
}

}  // namespace
