#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/paint/brushes.h"
#include "engine/paint/paint_store.h"
#include "engine/platform/crypto.h"
#include "engine/platform/settings.h"
#include "paint_fixtures.h"

namespace {

using namespace eng;

Image PaintedSurface() {
  const auto mesh = painttest::Quad();
  const auto map = TexelMap::Build(*mesh, {.width = 96, .height = 80});
  PaintSurface s({.source = std::make_shared<const Image>(painttest::Pattern(96, 80)), .color = {1, 1, 1, 0.5f}});
  PaintSphere({&s, map.get()}, SphereStamp{.radius = 0.2f, .color = {1, 0, 0, 0.7f}, .hardness = 0.3f}, {0.1f, 0, 0});
  return s.CommittedImage();
}

TEST(PaintStore, SaveThenLoadGivesTheSurfaceBackByteForByte) {
  for (const bool thread : {true, false}) {
    auto settings = Settings::InMemory();
    const Image painted = PaintedSurface();
    {
      PaintStore store(*settings, {.encoderThread = thread});
      store.Save("tempTexture1", painted);
      const auto pending = store.Load("tempTexture1");  // before the encoder has finished, too
      ASSERT_TRUE(pending.ok) << pending.error;
      EXPECT_EQ(pending.image.pixels, painted.pixels);
      const std::string text = store.ReadText("tempTexture1");
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(settings->GetString("tempTexture1"), text);
    }
    // A new store (a later run) decodes the stored text itself.
    PaintStore later(*settings, {.encoderThread = thread});
    const auto loaded = later.Load("tempTexture1");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.image.width, painted.width);
    EXPECT_EQ(loaded.image.height, painted.height);
    EXPECT_EQ(loaded.image.pixels, painted.pixels);
    const auto bytes = later.LoadBytes("tempTexture1");
    ASSERT_TRUE(bytes.ok);
    EXPECT_EQ(bytes.bytes[1], 'P');
  }
}

TEST(PaintStore, TheLatestSaveUnderANameWins) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings);
  const Image first(4, 4, Rgba8{1, 2, 3, 4}), second(4, 4, Rgba8{9, 9, 9, 9});
  store.Save("t", first);
  store.Save("t", second);
  store.FinishAll();
  PaintStore other(*settings);
  EXPECT_EQ(other.Load("t").image.pixels, second.pixels);
  EXPECT_EQ(store.Load("t").image.pixels, second.pixels);
  // A value written by someone else is decoded, not taken from the memory of our save.
  settings->SetString("t", Base64Encode(std::string_view("\x89PNG-nope", 9)));
  EXPECT_FALSE(store.Load("t").ok);
}

TEST(PaintStore, LoadErrorsSayWhatIsWrong) {
  auto settings = Settings::InMemory();
  settings->SetString("notBase64", "@@@@");
  settings->SetString("notPng", Base64Encode("hello world"));
  settings->SetString("empty", "");
  settings->SetInt("number", 5);
  PaintStore store(*settings);
  struct Case {
    const char* name;
    const char* needle;
  };
  for (const Case c : {Case{"missing", "no image"}, Case{"notBase64", "not Base64"}, Case{"notPng", "not a PNG"},
                       Case{"empty", "not a PNG"}, Case{"number", "not a PNG"}}) {
    const auto r = store.Load(c.name);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_TRUE(r.image.Empty()) << c.name;
    EXPECT_NE(r.error.find(c.needle), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(PaintStore, AnEmptyImageIsNotSaved) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings);
  store.Save("t", Image{});
  store.FinishAll();
  EXPECT_FALSE(settings->HasKey("t"));
}

}  // namespace

namespace {

// Frame-locked, a save reaches the settings in the Poll one frame after it, never earlier and never
// later, however fast the encoder is; reading the name through the store brings only that save forward.
TEST(PaintStore, FrameLockedSavesLandOneFrameLaterWhateverTheEncodersSpeed) {
  auto settings = eng::Settings::InMemory();
  eng::PaintStore store(*settings, {.frameLocked = true});
  store.Poll();  // frame 0 ends
  // Small enough to be encoded long before the next Poll; big enough that the Poll must wait for it.
  store.Save("small", eng::Image(4, 4, eng::Rgba8{1, 2, 3, 4}));
  store.Save("big", eng::Image(1024, 1024, eng::Rgba8{5, 6, 7, 8}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  store.Poll();  // frame 1 ends: too soon for both
  EXPECT_FALSE(settings->HasKey("small"));
  EXPECT_FALSE(settings->HasKey("big"));
  EXPECT_TRUE(store.Pending("small"));
  store.Save("later", eng::Image(4, 4, eng::Rgba8{9, 9, 9, 9}));
  store.Poll();  // frame 2 ends: the saves of frame 1, waited for; not the one of frame 2
  EXPECT_TRUE(settings->HasKey("small"));
  EXPECT_TRUE(settings->HasKey("big"));
  EXPECT_FALSE(store.Pending("big"));
  EXPECT_FALSE(settings->HasKey("later"));

  store.Save("early", eng::Image(4, 4, eng::Rgba8{1, 1, 1, 1}));
  EXPECT_FALSE(store.ReadText("early").empty());  // a read waits for its own save...
  EXPECT_FALSE(settings->HasKey("later"));        // ...and leaves the others to their frame
  store.Poll();
  EXPECT_TRUE(settings->HasKey("later"));
}

}  // namespace
