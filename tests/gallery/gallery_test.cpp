// The gallery of finished controllers: the store keeps the newest 24 with their records and skips
// damaged files; a controller handed back in the game lands there, survives a restart, shows on the
// gallery screen and the showcase frames, and can be shared as a picture card.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/png_codec.h"
#include "gallery/gallery_keeper.h"
#include "gallery/gallery_store.h"
#include "game/game_manager.h"
#include "support/headless_game.h"

namespace {

namespace fs = std::filesystem;
using gallery::GalleryRecord;
using gallery::GalleryStore;

class GalleryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "gallery_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
  }
  void TearDown() override {
    eng::SetLogSink({});
    fs::remove_all(dir_);
  }
  static eng::Image Picture(uint8_t shade) { return eng::Image(8, 8, eng::Rgba8{shade, 0, 0, 255}); }
  std::string dir_;
};

TEST_F(GalleryStoreTest, KeepsTheNewestTwentyFourNewestFirstAndLeavesOtherFilesAlone) {
  GalleryStore store(dir_);
  fs::create_directories(dir_);
  std::ofstream(dir_ + "/notes.txt") << "mine";
  for (int i = 1; i <= 30; ++i) {
    GalleryRecord r{.model = "XBox", .decoration = "spray", .details = {"#" + std::to_string(i)}, .coins = 100};
    ASSERT_EQ(store.Add(r, Picture(uint8_t(i)), {'G', 'I', 'F', uint8_t(i)}), i);
  }
  const auto entries = GalleryStore(dir_).Load();  // as after a restart
  ASSERT_EQ(entries.size(), 24u);
  EXPECT_EQ(entries.front().record.id, 30);
  EXPECT_EQ(entries.back().record.id, 7);
  EXPECT_EQ(entries.front().record.details, std::vector<std::string>{"#30"});
  EXPECT_EQ(entries.front().picture.At(0, 0).r, 30);
  EXPECT_FALSE(fs::exists(dir_ + "/controller-000006.png"));
  EXPECT_FALSE(fs::exists(dir_ + "/controller-000006.gif")) << "an animation goes with its entry";
  EXPECT_TRUE(fs::exists(dir_ + "/notes.txt"));
  ASSERT_FALSE(store.AnimationOf(30).empty());
  EXPECT_EQ(fs::file_size(store.AnimationOf(30)), 4u);
  // An animation left behind under the next number is not taken for the next entry's.
  std::ofstream(dir_ + "/controller-000031.gif") << "old";
  ASSERT_EQ(store.Add({.model = "XBox", .decoration = "spray"}, Picture(1)), 31);
  EXPECT_TRUE(store.AnimationOf(31).empty());
}

TEST_F(GalleryStoreTest, DamagedOrHalfWrittenEntriesAreSkippedAndLogged) {
  GalleryStore store(dir_);
  for (int i = 1; i <= 5; ++i) store.Add({.model = "Playstation", .decoration = "colour dip"}, Picture(10));
  std::ofstream(dir_ + "/controller-000002.json", std::ios::trunc) << "{not json";
  std::ofstream(dir_ + "/controller-000003.png", std::ios::trunc) << "not a png";
  std::ofstream(dir_ + "/controller-000004.json", std::ios::trunc) << R"({"id": 4, "model": 7})";
  fs::remove(dir_ + "/controller-000005.png");
  std::vector<std::string> logged;
  eng::SetLogSink([&](eng::LogLevel, const char*, const std::string& m) { logged.push_back(m); });
  const auto entries = store.Load();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].record.id, 1);
  EXPECT_EQ(logged.size(), 3u);  // the entry without a picture is simply not listed
  // The next entry still gets a new number.
  EXPECT_EQ(store.Add({.model = "XBox", .decoration = "stickers"}, Picture(1)), 5);
}

class GalleryGameTest : public HeadlessGameTest {
 protected:
  gallery::GalleryKeeper& Keeper() { return *Obj("Managers/Gallery").GetComponent<gallery::GalleryKeeper>(); }
};

TEST_F(GalleryGameTest, AHandedBackControllerIsKeptShownAfterARestartAndShared) {
  app::AutoPlayer player(*game_, {.customers = 1});
  const nlohmann::ordered_json summary = player.Run();
  ASSERT_EQ(summary["ok"], true) << summary.dump(2);
  ASSERT_EQ(Keeper().count(), 1);
  EXPECT_TRUE(Obj("UI/Gallery Share").activeSelf()) << "still offered while the next customer waits";
  EXPECT_EQ(Keeper().entries()[0].record.decoration, "colour dip");
  EXPECT_EQ(Keeper().entries()[0].record.coins, 100);

  // A restart with the same data folder shows it again: in the frames and on the gallery screen.
  driver_.reset();
  game_.reset();
  app::Options o;
  o.drive = true;
  o.display = app::DisplayMode::Headless;
  o.dataDir = dir_;
  o.assetsDir = WORKSHOP_SOURCE_DIR;
  game_ = std::make_unique<app::GameApp>(o);
  driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), kDt, app::MakeDriverHooks(*game_));
  Frames(2);
  ASSERT_EQ(Keeper().count(), 1);
  EXPECT_TRUE(Obj("Room/Gallery Frames/Frame 1").activeSelf());
  EXPECT_FALSE(Obj("Room/Gallery Frames/Frame 2").activeSelf());
  ASSERT_TRUE(Press("UI/Gallery Button/Open"));
  EXPECT_TRUE(Obj("UI/Gallery").activeSelf());
  EXPECT_FALSE(Obj("UI/Gallery Button").activeSelf()) << "the open screen has its own Close";
  EXPECT_TRUE(Obj("UI/Gallery/Card/Grid/Tile 1").activeSelf());
  EXPECT_FALSE(Obj("UI/Gallery/Card/Grid/Tile 2").activeSelf());
  // What is behind the gallery cannot be pressed while it is open.
  EXPECT_FALSE(Press("UI/0 Character Screen/Accept"));
  ASSERT_TRUE(Press("UI/Gallery/Card/Share"));
  const std::string card = Keeper().lastShare();
  ASSERT_FALSE(card.empty());
  std::ifstream in(card, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const eng::PngDecodeResult decoded = eng::DecodePng(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.image.width, 640);
  ASSERT_TRUE(Press("UI/Gallery/Card/Close"));
  EXPECT_FALSE(Obj("UI/Gallery").activeSelf());
  EXPECT_TRUE(Obj("UI/Gallery Button").activeSelf());
}

// The hand-back's Share stays up while the next customer comes to the counter and waits (time under
// the rating pop-up does not count), shares the controller just handed back whichever tile the gallery
// had chosen, and goes when the player takes the next controller, opens the gallery, or after a while.
TEST_F(GalleryGameTest, TheHandBacksShareWaitsForThePlayerAndGoesWithTheNextControllerOrInTime) {
  auto& keeper = Keeper();
  auto* gm = game::GameManager::instance;
  const std::string share = "UI/Gallery Share/Share";
  auto handBack = [&] {
    gm->SelectStage(game::kButtonStage);
    Seconds(1.6);
    ASSERT_TRUE(Press("UI/6 Buttons Screen/Done"));
    for (int i = 0; i < 900 && gm->currentStageIndex() != game::kCharacterStage; ++i) Frames(1);
    ASSERT_EQ(gm->currentStageIndex(), game::kCharacterStage);
  };
  handBack();
  ASSERT_EQ(keeper.count(), 1);
  ASSERT_TRUE(Obj("UI/Gallery Share").activeSelf());
  // The first delivery's rating pop-up covers it: that time does not count.
  ASSERT_TRUE(Obj("UI/Rate Panel").activeInHierarchy());
  Seconds(keeper.shareSeconds + 1.0);
  ASSERT_TRUE(Obj("UI/Gallery Share").activeSelf());
  ASSERT_TRUE(Press("UI/Rate Panel/Card/Close"));
  Seconds(1.0);
  // The customer waits at the counter: both the gallery and Share are there, side by side.
  Seconds(0.5 * keeper.shareSeconds);
  ASSERT_TRUE(Press(share));
  EXPECT_NE(keeper.lastShare().find("controller-workshop-1.png"), std::string::npos) << keeper.lastShare();
  // Not for ever: it goes once its time is up, and the player can still share from the gallery.
  Seconds(0.5 * keeper.shareSeconds + 0.5);
  EXPECT_FALSE(Obj("UI/Gallery Share").activeSelf());
  EXPECT_TRUE(Obj("UI/Gallery Button").activeSelf());

  // The next hand-back: the gallery's own tile choice does not change what Share shares, and
  // accepting the next customer's controller takes it away at once.
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  Seconds(1.0);
  handBack();
  ASSERT_EQ(keeper.count(), 2);
  Seconds(1.0);
  keeper.Choose(1);
  ASSERT_TRUE(Press(share));
  EXPECT_NE(keeper.lastShare().find("controller-workshop-2.png"), std::string::npos) << keeper.lastShare();
  bool accepted = false;
  for (int i = 0; i < 600 && !accepted; ++i) {
    accepted = Command(R"({"cmd":"press","path":"UI/0 Character Screen/Accept"})").value("ok", false);
    if (!accepted) Frames(1);
  }
  ASSERT_TRUE(accepted);
  Frames(1);
  EXPECT_FALSE(Obj("UI/Gallery Share").activeSelf());
}

// Each decoration's record says what was chosen, in the order it was chosen, and the button set.
TEST_F(GalleryGameTest, EachDecorationsRecordHoldsWhatThePlayerChose) {
  app::AutoPlayer player(*game_, {.customers = 4});
  const nlohmann::ordered_json summary = player.Run();
  ASSERT_EQ(summary["ok"], true) << summary.dump(2);
  ASSERT_EQ(Keeper().count(), 4);
  auto count = [](const gallery::GalleryRecord& r, const std::string& prefix) {
    return std::count_if(r.details.begin(), r.details.end(),
                         [&](const std::string& d) { return d.rfind(prefix, 0) == 0; });
  };
  const struct {
    const char* decoration;
    const char* choice;
    long atLeast;
  } cases[] = {{"colour dip", "colour #", 3},
               {"pattern dip", "pattern ", 1},
               {"spray", "stencil ", 1},
               {"stickers", "sticker ", 1}};
  const auto& entries = Keeper().entries();  // newest first
  for (size_t i = 0; i < 4; ++i) {
    const gallery::GalleryRecord& r = entries[3 - i].record;
    SCOPED_TRACE(r.decoration);
    EXPECT_EQ(r.decoration, cases[i].decoration);
    EXPECT_GE(count(r, cases[i].choice), cases[i].atLeast);
    EXPECT_GE(r.buttonSet, 0) << "autoplay picks a set";
    ASSERT_FALSE(r.details.empty());
    EXPECT_EQ(r.details.back().rfind("buttons #", 0), 0u) << r.details.back();
    // Nothing of an earlier customer is carried over (the pattern dip picks no colour).
    if (i == 1) {
      EXPECT_EQ(count(r, "colour #"), 0);
    }
  }
}

}  // namespace
