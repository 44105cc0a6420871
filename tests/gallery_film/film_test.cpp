// Drawn offscreen, the game films each controller's making for its share card: a whole customer
// played by autoplay leaves a looping animation beside the gallery's picture, and Share writes it next
// to the card.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "engine/core/game_object.h"
#include "gallery/gallery_keeper.h"
#include "support/gif_reader.h"
#include "support/headless_game.h"
#include "support/offscreen_gl.h"

namespace {

namespace fs = std::filesystem;

// Drawn offscreen, the making of the controller is filmed from its decoration to the hand-back's
// picture; the film is kept with the controller and Share writes it beside the card.
class GalleryFilmTest : public HeadlessGameTest {
 protected:
  gallery::GalleryKeeper& Keeper() { return *Obj("Managers/Gallery").GetComponent<gallery::GalleryKeeper>(); }
  void SetUp() override {
    StartGame(app::DisplayMode::Offscreen, 480, 270);
    KeepTheGlDriverLoaded();
  }
};

TEST_F(GalleryFilmTest, TheMakingIsFilmedKeptAndSharedAsALoopingAnimation) {
#ifndef WORKSHOP_TEST_GIF_READER
  GTEST_SKIP() << "built without giflib";
#else
  app::AutoPlayer player(*game_, {.customers = 1});
  const nlohmann::ordered_json summary = player.Run();
  ASSERT_EQ(summary["ok"], true) << summary.dump(2);
  ASSERT_EQ(Keeper().count(), 1);
  EXPECT_TRUE(fs::exists(dir_ + "/gallery/controller-000001.gif"));
  // The first hand-back asks for a rating: not now.
  if (Obj("UI/Rate Panel").activeSelf()) {
    ASSERT_TRUE(Press("UI/Rate Panel/Card/Close"));
    Seconds(1);
  }
  ASSERT_TRUE(Press("UI/Gallery Button/Open"));
  ASSERT_TRUE(Press("UI/Gallery/Card/Share"));
  const std::string path = Keeper().lastShareAnimation();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(Keeper().lastShare()).parent_path()) << "beside the card";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ReadGifResult gif = ReadGif(bytes);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_TRUE(gif.loops);
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 180);
  ASSERT_GE(gif.frames.size(), 10u) << "a whole decoration, a frame every quarter second at first";
  EXPECT_LE(gif.frames.size(), 72u) << "thinned to stay short";
  EXPECT_EQ(gif.delays.front(), 10);
  EXPECT_EQ(gif.delays.back(), 150) << "the finished controller is held";
  // The film shows the making: its first and last frames differ, and no frame is blank.
  auto difference = [](const eng::Image& a, const eng::Image& b) {
    double d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
      d += std::abs(int(a.pixels[i].r) - int(b.pixels[i].r)) + std::abs(int(a.pixels[i].g) - int(b.pixels[i].g));
    return d / double(a.pixels.size());
  };
  EXPECT_GT(difference(gif.frames.front(), gif.frames.back()), 4.0);
  const eng::Image black(320, 180, eng::Rgba8{0, 0, 0, 255});
  for (size_t k = 0; k < gif.frames.size(); ++k) EXPECT_GT(difference(gif.frames[k], black), 20.0) << "frame " << k;
#endif
}

}  // namespace
