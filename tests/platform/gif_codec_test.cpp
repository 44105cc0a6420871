// Animated GIFs put together from frames compressed one at a time: giflib's own decoder reads them back
// as one looping animation with every frame, its delay and (within the palette's dithering) its colours.
#include "engine/platform/gif_codec.h"

#include <gtest/gtest.h>

#include "support/gif_reader.h"

namespace {

#ifdef WORKSHOP_TEST_GIF_READER
TEST(GifCodecTest, FramesJoinIntoOneLoopingAnimationWithTheirColoursAndDelays) {
  if (!eng::GifAvailable()) GTEST_SKIP() << "built without giflib";
  const eng::Rgba8 colours[3] = {{230, 40, 40, 255}, {40, 200, 60, 255}, {60, 80, 220, 255}};
  std::vector<std::vector<uint8_t>> frames;
  for (const eng::Rgba8& c : colours) {
    eng::Image frame(40, 24, c);
    frame.At(0, 0) = {255, 255, 255, 255};
    std::string error;
    frames.push_back(eng::EncodeGifFrame(frame, error));
    ASSERT_FALSE(frames.back().empty()) << error;
  }
  const std::vector<uint8_t> gif = eng::JoinGif(40, 24, frames, 0.2, 1.5);
  ASSERT_GT(gif.size(), 6u);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
  const ReadGifResult read = ReadGif(gif);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.loops);
  EXPECT_EQ(read.width, 40);
  EXPECT_EQ(read.height, 24);
  ASSERT_EQ(read.frames.size(), 3u);
  EXPECT_EQ(read.delays, (std::vector<int>{20, 20, 150})) << "the last frame is held";
  for (int k = 0; k < 3; ++k) {
    const eng::Image& f = read.frames[size_t(k)];
    ASSERT_EQ(f.width, 40);
    // The mean colour is the colour the frame was made of, give or take the dithering.
    double sum[3] = {0, 0, 0};
    for (const eng::Rgba8& p : f.pixels) {
      sum[0] += p.r;
      sum[1] += p.g;
      sum[2] += p.b;
    }
    const double n = double(f.pixels.size());
    EXPECT_NEAR(sum[0] / n, colours[k].r, 14) << "frame " << k;
    EXPECT_NEAR(sum[1] / n, colours[k].g, 14) << "frame " << k;
    EXPECT_NEAR(sum[2] / n, colours[k].b, 14) << "frame " << k;
    // Rows keep their order (the file's run top-down, ours bottom-up).
    EXPECT_GT(f.At(0, 0).r + f.At(0, 0).g + f.At(0, 0).b, 700) << "frame " << k;
  }
}
#endif

TEST(GifCodecTest, NothingIsMadeOfNoFramesOrAnEmptyFrame) {
  std::string error;
  EXPECT_TRUE(eng::EncodeGifFrame(eng::Image(), error).empty());
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(eng::JoinGif(40, 24, {}, 0.1).empty());
}

TEST(GifCodecTest, DownscaleAveragesWhatEachPixelCovers) {
  eng::Image src(4, 2, eng::Rgba8{0, 0, 0, 255});
  src.At(0, 0) = src.At(1, 1) = {200, 100, 40, 255};
  const eng::Image out = eng::Downscale(src, 2, 1);
  EXPECT_EQ(out.At(0, 0).r, 100);
  EXPECT_EQ(out.At(0, 0).g, 50);
  EXPECT_EQ(out.At(1, 0).r, 0);
}

}  // namespace
