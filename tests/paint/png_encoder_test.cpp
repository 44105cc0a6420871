// The banded PNG encoder and the paint store's sliced encoding, which serve bakes on the main loop in
// builds without threads (the web build runs these tests too).
#include <gtest/gtest.h>

#include <memory>

#include "engine/paint/paint_store.h"
#include "engine/platform/crypto.h"
#include "engine/platform/png_codec.h"
#include "engine/platform/settings.h"
#include "paint_fixtures.h"

namespace {

using namespace eng;

std::shared_ptr<const Image> Picture(int w, int h) { return std::make_shared<const Image>(painttest::Pattern(w, h)); }

TEST(PngEncoder, GivesTheSameBytesAsTheWholeEncodeForAnyBandSize) {
  struct Case {
    int w, h, band;
    PngEncodeOptions options;
  };
  const Case cases[] = {{1, 1, 1, {}},
                        {37, 29, 1, {}},
                        {37, 29, 7, {}},
                        {64, 64, 16, {}},
                        {64, 64, 64, {}},
                        {64, 64, 1000, {}},
                        {50, 30, 4, {.level = 6, .upFilter = false}},
                        {50, 30, 0, {.level = -1}}};
  for (const Case& c : cases) {
    const auto image = Picture(c.w, c.h);
    const PngEncodeResult whole = EncodePng(*image, c.options);
    ASSERT_TRUE(whole.ok) << whole.error;
    PngEncoder encoder(image, c.options);
    int steps = 0;
    while (!encoder.Step(c.band)) {
      ++steps;
      ASSERT_LT(steps, c.h + 1) << "a step must encode at least one row";
      EXPECT_EQ(encoder.rowsDone(), std::min(c.h, steps * std::max(c.band, 1)));
    }
    EXPECT_TRUE(encoder.done());
    const PngEncodeResult banded = encoder.TakeResult();
    ASSERT_TRUE(banded.ok) << banded.error;
    EXPECT_EQ(banded.bytes, whole.bytes) << c.w << "x" << c.h << " in bands of " << c.band;
    const PngDecodeResult back = DecodePng(banded.bytes);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.image.pixels, image->pixels);
  }
}

TEST(PngEncoder, AnEmptyImageIsAnErrorAtOnce) {
  for (auto image : {std::shared_ptr<const Image>(), std::make_shared<const Image>()}) {
    PngEncoder encoder(image);
    EXPECT_TRUE(encoder.done());
    EXPECT_TRUE(encoder.Step(16));
    const PngEncodeResult r = encoder.TakeResult();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
  }
}

// The stores below take slices so short that each Poll encodes exactly one band (16 rows), so the
// frames an encode takes are countable.
TEST(SlicedPaintStore, SpreadsAnEncodeOverFramesAndStoresTheSameText) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings, {.encoderThread = false, .sliceSeconds = 1e-12});
  const auto image = Picture(40, 64);  // four bands
  store.Save("tempTexture", *image);
  // Readers see the image at once, from memory; the settings get the text only when it is encoded.
  EXPECT_TRUE(store.Pending("tempTexture"));
  EXPECT_EQ(store.Load("tempTexture").image.pixels, image->pixels);
  EXPECT_FALSE(settings->HasKey("tempTexture"));
  for (int frame = 1; frame <= 3; ++frame) {
    store.Poll();
    EXPECT_TRUE(store.Pending("tempTexture")) << "frame " << frame;
    EXPECT_FALSE(settings->HasKey("tempTexture")) << "frame " << frame;
  }
  store.Poll();
  EXPECT_FALSE(store.Pending("tempTexture"));
  const PngEncodeResult whole = EncodePng(*image);
  EXPECT_EQ(settings->GetString("tempTexture"),
            Base64Encode(std::string_view(reinterpret_cast<const char*>(whole.bytes.data()), whole.bytes.size())));
}

TEST(SlicedPaintStore, FrameLockedASaveLandsOneFrameLaterHoweverFarItsSlicesGot) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings, {.encoderThread = false, .frameLocked = true, .sliceSeconds = 1e-12});
  const auto small = Picture(8, 8), big = Picture(40, 160);  // one band, ten bands
  store.Save("small", *small);
  store.Save("big", *big);
  store.Poll();  // the frame of the saves: encoded or not, nothing lands yet
  EXPECT_FALSE(settings->HasKey("small"));
  EXPECT_FALSE(settings->HasKey("big"));
  store.Poll();  // one frame later both land, the big one's encode finished by this Poll
  EXPECT_TRUE(settings->HasKey("small"));
  EXPECT_TRUE(settings->HasKey("big"));
  EXPECT_FALSE(store.Pending("big"));
}

TEST(SlicedPaintStore, ReadersThatNeedTheTextFinishTheEncodeAtOnce) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings, {.encoderThread = false, .sliceSeconds = 1e-12});
  const auto first = Picture(30, 100), second = Picture(20, 20);
  store.Save("a", *first);
  store.Save("b", *second);
  store.Poll();  // one band of "a"
  // "b" waits behind "a": reading it finishes both, in order.
  const StoredBytesResult b = store.LoadBytes("b");
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.bytes, EncodePng(*second).bytes);
  EXPECT_FALSE(store.Pending("a"));
  EXPECT_TRUE(settings->HasKey("a"));
  store.Save("c", *second);
  store.FinishAll();
  EXPECT_FALSE(store.Pending("c"));
  EXPECT_EQ(store.ReadText("c"), settings->GetString("b"));
}

TEST(SlicedPaintStore, ALaterSaveReplacesOneThatHasNotStarted) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings, {.encoderThread = false, .sliceSeconds = 1e-12});
  const Image first(16, 48, Rgba8{1, 2, 3, 4}), second(16, 48, Rgba8{9, 9, 9, 9}), third(16, 16, Rgba8{5, 5, 5, 5});
  store.Save("t", first);
  store.Poll();  // "t" (first) is under way: it finishes, but the later save wins
  store.Save("t", second);
  store.Save("t", third);  // replaces the queued second one
  int frames = 0;
  while (store.Pending("t")) {
    store.Poll();
    ++frames;
  }
  EXPECT_EQ(frames, 2 + 1);  // the rest of the first (two bands), then the third (one band)
  PaintStore reader(*settings);
  EXPECT_EQ(reader.Load("t").image.pixels, third.pixels);
}

}  // namespace
