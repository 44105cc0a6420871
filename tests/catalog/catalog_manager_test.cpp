// CatalogManager over a small catalogue: the six loads, their callbacks, releases.
#include "content/catalog_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/scene.h"
#include "engine/platform/catalog.h"
#include "engine/render/texture.h"
#include "engine/ui/catalog_images.h"
#include "tests/catalog/catalog_fixture.h"

namespace {

using catalog_test::LogCapture;
using catalog_test::ScratchFolder;

// A catalogue of a few items per label, and a scene with the catalogue attached and one manager.
struct ManagerScene {
  // Members are destroyed in reverse order: the scene goes first, then the catalogue it was given,
  // and last the folder whose files the catalogue reads.
  ScratchFolder dir;
  eng::Catalog catalog{eng::CatalogDesc{.itemsPerFrame = 2, .backgroundDecode = false}};  // frame-exact
  eng::Scene scene;
  CatalogManager* manager = nullptr;

  // Files and manifest text come first, because the manifest is opened near the end and later
  // loads decode straight from the folder.
  ManagerScene() {
    eng::RegisterImageKinds(catalog);
    RegisterContentKinds(catalog);
    std::string items;
    // Appends one manifest entry. The comma goes before each entry but the first, so the text is
    // valid JSON once it is wrapped in the array below. Names are pasted in unescaped and must not
    // contain quotes or backslashes.
    auto add = [&](const std::string& kind, const std::string& file, const std::string& label) {
      items += std::string(items.empty() ? "" : ",") + R"({"kind":")" + kind + R"(","file":")" + file +
               R"(","labels":[")" + label + R"("]})";
    };
    // The red channel carries the sticker's number, so a test can tell from one pixel which
    // picture it holds, even after the catalogue has released it.
    for (int i = 1; i <= 3; ++i) {
      dir.WritePng("st/" + std::to_string(i) + ".png", 8, 8, {uint8_t(i), 0, 0, 255});
      add("sprite", "st/" + std::to_string(i) + ".png", "stickers");
    }
    for (int i = 1; i <= 2; ++i) {
      dir.WritePng("pat/" + std::to_string(i) + ".png", 16, 16, {0, uint8_t(i), 0, 255});
      add("texture", "pat/" + std::to_string(i) + ".png", "patterns");
    }
    // Red before blue is deliberately kept as the expected order further down: a load that sorted
    // by name would give blue first and fail.
    for (const char* set : {"red", "blue"}) {
      dir.WritePng(std::string("btn/") + set + ".png", 8, 8, {255, 255, 255, 255});
      dir.Write(std::string("btn/") + set + ".json",
                std::string(R"({"Icon":"btn/)") + set + R"(.png","color":[1,0,0,1]})");
      add("ControllerData", std::string("btn/") + set + ".json", "buttons");
    }
    // Stencils: the model's label, one record per entry, each with `layers` masks.
    auto stencil = [&](const std::string& model, const std::string& name, int layers) {
      // For xbox, "stars" and 3 layers this writes stars_1.png to stars_3.png under sten/xbox and
      // lists them in that order in stars.json.
      std::string decals;
      for (int k = 1; k <= layers; ++k) {
        const std::string mask = "sten/" + model + "/" + name + "_" + std::to_string(k) + ".png";
        dir.WritePng(mask, 8, 8, {255, 255, 255, 255});
        decals += std::string(k > 1 ? "," : "") + R"({"texture":")" + mask + R"("})";
      }
      // The label is put together from the model, as in "stencils_xbox", so each model's stencils
      // can be loaded separately.
      dir.Write("sten/" + model + "/" + name + ".json", R"({"decals":[)" + decals + "]}");
      add("DecalData", "sten/" + model + "/" + name + ".json", "stencils_" + model);
    };
    stencil("xbox", "stripes", 1);
    stencil("xbox", "stars", 3);
    stencil("playstation", "flames", 2);
    stencil("switch", "bands", 1);
    stencil("switch", "camo", 2);
    stencil("switch", "dots", 3);
    dir.Write("catalog.json", R"({"items":[)" + items + "]}");
    // A constructor cannot use the ASSERT macros, which return from the enclosing function, so a
    // manifest that fails to open is reported and the set-up carries on.
    EXPECT_TRUE(catalog.OpenManifest(dir.At("catalog.json")));

    // The catalogue is registered and attached before the manager is created; the first test
    // expects the manager's pointer to it to be set without a single frame being stepped.
    scene.SetService(&catalog);
    catalog.Attach(scene);
    manager = &scene.CreateObject("Managers").AddComponent<CatalogManager>();
    scene.FinishBuild();
  }
  // No test here pumps the catalogue by hand. It is attached to the scene, so stepping the scene
  // is what moves the loads on.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(1.0 / 60.0);
  }
};

// The Id overloads reduce the four element types to a string, which lets one template check all
// six loads.
std::string Id(const eng::Sprite& s) { return s.texture->name; }
std::string Id(const std::shared_ptr<eng::Texture>& t) { return t->name; }
std::string Id(const std::shared_ptr<const ControllerData>& c) { return c->Icon.file; }
// Cuts the first mask's path at its last underscore: "sten/xbox/stripes_1.png" gives
// "sten/xbox/stripes". The record must have at least one decal, since front() on an empty vector
// is undefined.
std::string Id(const std::shared_ptr<const DecalData>& d) {
  return d->decals.front().texture.file.substr(0, d->decals.front().texture.file.rfind('_'));
}

// Starting at 1 leaves out the seed item, so only what the loads added is compared.
template <class List>
std::vector<std::string> Ids(const List& list, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < list.size(); ++i) out.push_back(Id(list[i]));
  return out;
}

// Runs one of the manager's loads twice into a list that already holds an item: the items come
// after the existing one in catalogue order, twice over, and the callback runs once per load, only
// after that load's items.
template <class List, class Callback>
void ExpectLoadAppends(ManagerScene& s, const std::function<void(List&, Callback)>& load,
                       typename List::value_type seed, const std::vector<std::string>& expected) {
  List list{seed};
  std::vector<size_t> sizeAtCallback;
  bool sawRecord = false;
  Callback cb;
  // The two callback types take different arguments, so the branch that does not fit must be
  // discarded at compile time; a plain if would not compile.
  if constexpr (std::is_same_v<Callback, StencilCallback>) {
    cb = [&](const DecalData* record) {
      sawRecord = sawRecord || record != nullptr;
      sizeAtCallback.push_back(list.size());
    };
  } else {
    cb = [&] { sizeAtCallback.push_back(list.size()); };
  }
  load(list, cb);
  EXPECT_EQ(list.size(), 1u) << "nothing arrives inside the load call";
  s.Frames(10);
  // The second load starts only after the first has had its ten frames, so the two recorded sizes
  // cannot mix.
  load(list, cb);
  s.Frames(10);
  // With three stickers the sizes must be 4 and 7: the seed plus one load, then the seed plus two.
  // A missing or extra callback changes the vector's length and fails here too.
  ASSERT_EQ(sizeAtCallback, (std::vector<size_t>{1 + expected.size(), 1 + 2 * expected.size()}));
  EXPECT_EQ(Id(list[0]), Id(seed)) << "the list is never cleared";
  std::vector<std::string> twice = expected;
  twice.insert(twice.end(), expected.begin(), expected.end());
  EXPECT_EQ(Ids(list, 1), twice);
  EXPECT_FALSE(sawRecord) << "stencil callbacks always get no record";
}

TEST(CatalogManager, PublishesItselfAndFindsTheSceneCatalogue) {
  ManagerScene s;
  EXPECT_EQ(CatalogManager::instance, s.manager);
  EXPECT_EQ(s.manager->catalog, &s.catalog);
  EXPECT_EQ(s.catalog.loadsInFlight(), 0u) << "nothing is loaded at start";
}

TEST(CatalogManager, EachOfTheSixLoadsAppendsItsLabelInOrderAndCallsBackOnce) {
  ManagerScene s;
  CatalogManager& m = *s.manager;
  auto seedTexture = eng::Texture::Create({.width = 1, .height = 1});
  seedTexture->name = "seed";
  auto seedButton = std::make_shared<const ControllerData>(ControllerData{.Icon = {.image = nullptr, .file = "seed"}});
  // The mask is called "seed_1" because Id cuts at the underscore, which leaves "seed". No image
  // is needed, as only names are compared.
  auto seedStencil =
      std::make_shared<const DecalData>(DecalData{.icon = {}, .decals = {Decal{.texture = {nullptr, "seed_1"}}}});
  {
    SCOPED_TRACE("stickers");
    ExpectLoadAppends<std::vector<eng::Sprite>, DoneCallback>(s, [&](auto& l, auto cb) { m.LoadStickers(l, cb); },
                                                              eng::Sprite{.texture = seedTexture, .rect = {}},
                                                              {"st/1.png", "st/2.png", "st/3.png"});
  }
  {
    SCOPED_TRACE("patterns");
    ExpectLoadAppends<std::vector<std::shared_ptr<eng::Texture>>, DoneCallback>(
        s, [&](auto& l, auto cb) { m.LoadPatterns(l, cb); }, seedTexture, {"pat/1.png", "pat/2.png"});
  }
  {
    SCOPED_TRACE("buttons");
    ExpectLoadAppends<ButtonSetList, DoneCallback>(s, [&](auto& l, auto cb) { m.LoadButtons(l, cb); }, seedButton,
                                                   {"btn/red.png", "btn/blue.png"});
  }
  {
    SCOPED_TRACE("xbox stencils");
    ExpectLoadAppends<StencilList, StencilCallback>(s, [&](auto& l, auto cb) { m.LoadXboxStencils(l, cb); },
                                                    seedStencil, {"sten/xbox/stripes", "sten/xbox/stars"});
  }
  {
    SCOPED_TRACE("playstation stencils");
    ExpectLoadAppends<StencilList, StencilCallback>(s, [&](auto& l, auto cb) { m.LoadPsStencils(l, cb); }, seedStencil,
                                                    {"sten/playstation/flames"});
  }
  {
    SCOPED_TRACE("switch stencils");
    ExpectLoadAppends<StencilList, StencilCallback>(s, [&](auto& l, auto cb) { m.LoadSwitchStencils(l, cb); },
                                                    seedStencil,
                                                    {"sten/switch/bands", "sten/switch/camo", "sten/switch/dots"});
  }
}

TEST(CatalogManager, StencilRecordsKeepTheirLayersInOrder) {
  ManagerScene s;
  StencilList list;
  // A null callback is accepted: the items must still arrive.
  s.manager->LoadSwitchStencils(list, nullptr);
  s.Frames(10);
  ASSERT_EQ(list.size(), 3u);
  // Entry 2 is "dots", the switch stencil with three layers.
  ASSERT_EQ(list[2]->decals.size(), 3u);
  for (size_t k = 0; k < 3; ++k)
    EXPECT_EQ(list[2]->decals[k].texture.file, "sten/switch/dots_" + std::to_string(k + 1) + ".png");
  ASSERT_TRUE(list[2]->decals[0].texture.image);
  EXPECT_EQ(list[2]->decals[0].texture.image->width, 8);
}

TEST(CatalogManager, AnEmptyLabelAndAFailedItemStillCallBackOnce) {
  ManagerScene s;
  // The label is read when the load is called, so changing it after start is enough to send this
  // load to a label with no items.
  s.manager->buttons = "no-such-label";
  ButtonSetList buttons;
  int calls = 0;
  s.manager->LoadButtons(buttons, [&] { ++calls; });
  s.Frames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(buttons.empty());

  // A stencil whose mask has gone missing is skipped; the other one arrives and the callback runs.
  std::filesystem::remove(s.dir.At("sten/xbox/stars_2.png"));
  LogCapture log;
  StencilList stencils;
  int stencilCalls = 0;
  s.manager->LoadXboxStencils(stencils, [&](const DecalData*) { ++stencilCalls; });
  s.Frames(10);
  EXPECT_EQ(stencilCalls, 1);
  // Masks 1 and 3 of "stars" are still there, yet the whole record is left out: a stencil is never
  // delivered with a layer missing.
  ASSERT_EQ(stencils.size(), 1u);
  EXPECT_EQ(stencils[0]->decals[0].texture.file, "sten/xbox/stripes_1.png");
  // The message has to name the record as well as the missing mask, so the broken entry can be
  // found from the log.
  EXPECT_NE(log.Find({"sten/xbox/stars.json", "stars_2.png", "skipped"}), "");
}

TEST(CatalogManager, UnloadStickersLeavesTheDeliveredSpritesUsable) {
  ManagerScene s;
  std::vector<eng::Sprite> stickers;
  s.manager->LoadStickers(stickers, nullptr);
  s.Frames(10);
  ASSERT_EQ(stickers.size(), 3u);
  s.manager->UnloadStickers();
  // Only stickers were loaded in this scene, so nothing else can be left in the cache.
  EXPECT_EQ(s.catalog.cachedCount(), 0u) << "the catalogue let go of the sticker pictures";
  s.Frames(3);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(stickers[i].texture);
    // The fixture painted sticker i + 1 with that red value; reading it back shows that the pixels
    // outlive the release through the sprite's own texture pointer.
    EXPECT_EQ(stickers[i].texture->cpu()->At(4, 4).r, i + 1);
  }
  // Every other release runs too and touches nothing the stages hold.
  CatalogManager& m = *s.manager;
  // None of these labels was loaded here, so this also covers releasing a label the catalogue
  // holds nothing for.
  m.UnloadXboxStencils();
  m.UnloadPsStencils();
  m.UnloadSwitchStencils();
  m.UnloadPatterns();
  m.UnloadButtons();
  EXPECT_EQ(stickers[0].texture->width(), 8);
}

}  // namespace
