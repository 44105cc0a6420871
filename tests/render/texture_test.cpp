// Textures without a GPU: the CPU copy, sub-rectangle updates and their dirty tracking, PNG decoding
// and the magenta fallback for bad files.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/png_codec.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

// Collects log lines as "tag: message" for as long as it lives. The sink holds this object's
// address, so an instance must stay where it was constructed, and it must exist before the call
// whose messages are wanted.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    SetLogSink(
        [this](LogLevel, const char* tag, const std::string& m) { lines.push_back(std::string(tag) + ": " + m); });
  }
  // The destructor body runs before lines is destroyed, so the sink stops pointing here while the
  // vector is still valid.
  ~LogCapture() { SetLogSink({}); }
  bool Mentions(const std::string& s) const {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

TEST(Texture, CreateHoldsFilledCpuPixelsWithoutAnyGpu) {
  auto t = Texture::Create({.width = 16, .height = 8, .fill = {1, 2, 3, 4}});
  ASSERT_NE(t->cpu(), nullptr);
  EXPECT_EQ(t->width(), 16);
  EXPECT_EQ(t->height(), 8);
  // The far corner of a 16 × 8 image, which shows that the fill reaches the last column and row.
  EXPECT_EQ(t->cpu()->At(15, 7), (Rgba8{1, 2, 3, 4}));
  EXPECT_TRUE(t->dirtyRects().empty());
}

// Each case asks for a block at (x, y) taken from (srcX, srcY) of a 4 × 4 source, and expects the
// part that lies inside both images. At (6, 6) in an 8 × 8 texture only 2 × 2 of the 4 × 4 block
// fits; at (-2, -1) two columns and one row fall away, leaving 2 × 3 at the origin.
TEST(Texture, UpdateRectCopiesTheBlockClipsToBothImagesAndRecordsWhatChanged) {
  struct Case {
    const char* what;
    int x, y, srcX, srcY, w, h;
    TextureRect expectDirty;  // width 0 = nothing changed
  };
  const Case cases[] = {
      {"inside", 2, 3, 0, 0, 4, 4, {2, 3, 4, 4}},
      {"hangs over the right and top edges", 6, 6, 0, 0, 4, 4, {6, 6, 2, 2}},
      {"starts left of and below the texture", -2, -1, 0, 0, 4, 4, {0, 0, 2, 3}},
      {"source block past the source's edge", 0, 0, 2, 2, 8, 8, {0, 0, 2, 2}},
      {"entirely outside", 20, 20, 0, 0, 4, 4, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = Texture::Create({.width = 8, .height = 8});
    Image src(4, 4);
    // Red and green encode the texel's own column and row, so a copy from a wrong offset shows up
    // as a wrong colour.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) src.At(x, y) = Rgba8{uint8_t(10 + x), uint8_t(20 + y), 0, 255};
    bool changed = t->UpdateRect(c.x, c.y, src, c.srcX, c.srcY, c.w, c.h);
    EXPECT_EQ(changed, c.expectDirty.width > 0);
    if (!changed) {
      EXPECT_TRUE(t->dirtyRects().empty());
      continue;
    }
    ASSERT_EQ(t->dirtyRects().size(), 1u);
    const TextureRect& d = t->dirtyRects()[0];
    EXPECT_EQ(d.x, c.expectDirty.x);
    EXPECT_EQ(d.y, c.expectDirty.y);
    EXPECT_EQ(d.width, c.expectDirty.width);
    EXPECT_EQ(d.height, c.expectDirty.height);
    // The first changed texel holds the source texel that maps to it; the texel beside the block is untouched.
    int sx = c.srcX + (d.x - c.x), sy = c.srcY + (d.y - c.y);
    // For the block at (-2, -1) the dirty corner is (0, 0), so the source texel is (2, 1):
    // clipping on the left or below must advance the source by the same amount.
    EXPECT_EQ(t->cpu()->At(d.x, d.y), src.At(sx, sy));
    // A block that reaches the right edge, as in the (6, 6) case, has no neighbour at column 8 to
    // look at.
    if (d.x + d.width < 8) {
      EXPECT_EQ(t->cpu()->At(d.x + d.width, d.y), (Rgba8{}));
    }
  }
}

TEST(Texture, ManySmallUpdatesCollapseIntoTheirBoundingBox) {
  auto t = Texture::Create({.width = 256, .height = 256});
  Image dot(1, 1, {255, 255, 255, 255});
  // The updates step along a shallow diagonal, from (0, 0) to (199, 99), all inside the texture.
  for (int i = 0; i < 200; ++i) t->UpdateRect(i, i / 2, dot);
  // The list has to stay bounded however many updates arrive. Merged rectangles may cover
  // untouched texels as well, but the loop below checks that no changed texel is lost.
  ASSERT_LE(t->dirtyRects().size(), 64u);
  // Every changed texel is still covered by some pending rectangle.
  for (int i = 0; i < 200; ++i) {
    bool covered = false;
    // Rectangles are half-open: x + width is the first column outside.
    for (const auto& r : t->dirtyRects())
      covered |= i >= r.x && i < r.x + r.width && i / 2 >= r.y && i / 2 < r.y + r.height;
    ASSERT_TRUE(covered) << "texel " << i;
  }
}

TEST(Texture, SetPixelsReplacesSizeAndMarksEverythingForUpload) {
  auto t = Texture::Create({.width = 4, .height = 4});
  // The new image is larger than the old 4 × 4 one, so the texel read at (31, 15) exists only if
  // the storage was replaced along with the size.
  t->SetPixels(Image(32, 16, {9, 9, 9, 255}));
  EXPECT_EQ(t->width(), 32);
  EXPECT_EQ(t->height(), 16);
  EXPECT_TRUE(t->fullyDirty());
  EXPECT_EQ(t->cpu()->At(31, 15), (Rgba8{9, 9, 9, 255}));
}

TEST(Texture, FromPngTakesTheImageSizeAndPixels) {
  Image img(5, 3, {10, 20, 30, 255});
  // One texel differs from the fill, in the last column and row and with partial alpha, so a
  // flipped image or a dropped alpha channel would fail the comparison below.
  img.At(4, 2) = {200, 100, 50, 128};
  PngEncodeResult png = EncodePng(img);
  ASSERT_TRUE(png.ok);
  auto t = Texture::FromPng(png.bytes, "stickers/star.png");
  EXPECT_FALSE(t->isFallback());
  EXPECT_EQ(t->width(), 5);
  EXPECT_EQ(t->height(), 3);
  EXPECT_EQ(t->cpu()->At(4, 2), (Rgba8{200, 100, 50, 128}));
  EXPECT_EQ(t->name, "stickers/star.png");
}

TEST(Texture, CorruptOrMissingFilesGiveMagentaAndALogLineNamingTheFile) {
  LogCapture log;
  // Five bytes are shorter than the eight-byte PNG signature, so decoding cannot succeed. The load
  // still returns a usable texture instead of null.
  auto corrupt = Texture::FromPng({1, 2, 3, 4, 5}, "patterns/broken.png");
  EXPECT_TRUE(corrupt->isFallback());
  EXPECT_EQ(corrupt->cpu()->At(0, 0), (Rgba8{255, 0, 255, 255}));
  EXPECT_TRUE(log.Mentions("patterns/broken.png"));

  auto missing = Texture::Load("/nonexistent/folder/missing.png");
  EXPECT_TRUE(missing->isFallback());
  // Reading (7, 7) relies on the fallback image being at least 8 × 8.
  EXPECT_EQ(missing->cpu()->At(7, 7), (Rgba8{255, 0, 255, 255}));
  EXPECT_TRUE(log.Mentions("/nonexistent/folder/missing.png"));
}

TEST(Texture, ADeferredTexturePreparedAheadDrawsTheSamePixelsOnceOnAWorker) {
  // Atomic because maker may run on a worker while this thread holds the same variables. offMain
  // describes only the latest run, so it is checked before the next texture is drawn.
  std::atomic<int> made{0};
  std::atomic<bool> offMain{false};
  const std::thread::id main = std::this_thread::get_id();
  auto maker = [&] {
    ++made;
    offMain = std::this_thread::get_id() != main;
    Image img(64, 32);
    for (int y = 0; y < 32; ++y) {
      // The colour depends on the position, so comparing whole images also catches shifted or
      // swapped pixels.
      for (int x = 0; x < 64; ++x) img.At(x, y) = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
    }
    return img;
  };
  auto ahead = Texture::Deferred(64, 32, maker);
  EXPECT_FALSE(ahead->prepared());
  ahead->PrepareAhead();
  ahead->PrepareAhead();  // once is enough
  EXPECT_TRUE(ahead->prepared());
  EXPECT_FALSE(ahead->realized()) << "the pixels are taken over at their first use";
  // A copy, kept for comparison with the texture drawn in place further down. This first read is
  // also what turns prepared into realized.
  const Image drawnAhead = *ahead->cpu();
  EXPECT_TRUE(ahead->realized());
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(offMain);
  ahead->PrepareAhead();  // drawn already: nothing
  EXPECT_EQ(made, 1);

  // Without PrepareAhead the first cpu() call runs maker on the calling thread, which sets offMain
  // back to false.
  auto inPlace = Texture::Deferred(64, 32, maker);
  EXPECT_EQ(inPlace->cpu()->pixels, drawnAhead.pixels);
  EXPECT_EQ(made, 2);
  EXPECT_FALSE(offMain);

  // A texture dropped while its pixels are being drawn waits for them, then goes.
  auto dropped = Texture::Deferred(64, 32, maker);
  dropped->PrepareAhead();
  // maker writes to locals of this test through references, so the worker must be done before they
  // go out of scope. The count of 3 right after the reset shows that the drawing was finished, not
  // abandoned.
  dropped.reset();
  EXPECT_EQ(made, 3);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST(Texture, ADeferredTextureDrawsItsPixelsOnceWhenFirstReadOrWritten) {
  // A plain int is enough here: no texture in this test is prepared ahead, so maker runs on the
  // test's own thread.
  int made = 0;
  auto maker = [&made] {
    ++made;
    return Image(4, 2, {9, 8, 7, 255});
  };
  auto read = Texture::Deferred(4, 2, maker);
  EXPECT_EQ(read->width(), 4);
  EXPECT_EQ(read->height(), 2);
  read->MarkDirty({0, 0, 2, 2});  // bookkeeping needs the size only
  EXPECT_FALSE(read->realized());
  EXPECT_EQ(made, 0) << "nothing is drawn before the pixels are needed";
  EXPECT_EQ(read->cpu()->At(3, 1), (Rgba8{9, 8, 7, 255}));
  EXPECT_EQ(read->cpu()->At(0, 0), (Rgba8{9, 8, 7, 255}));
  EXPECT_TRUE(read->realized());
  EXPECT_EQ(made, 1);

  auto written = Texture::Deferred(4, 2, maker);
  // Writing one texel needs the other seven of the 4 × 2 image, so maker runs first and the write
  // goes on top; (1, 0) still has the drawn colour.
  ASSERT_TRUE(written->UpdateRect(0, 0, Image(1, 1, {1, 1, 1, 1})));
  EXPECT_EQ(made, 2) << "a partial write keeps the drawn pixels around it";
  EXPECT_EQ(written->cpu()->At(1, 0), (Rgba8{9, 8, 7, 255}));

  auto replaced = Texture::Deferred(4, 2, maker);
  // The count stays at 2 even after the read that follows, since the supplied pixels take the
  // place of maker's.
  replaced->SetPixels(Image(2, 2, {5, 5, 5, 5}));
  EXPECT_EQ(replaced->cpu()->At(1, 1), (Rgba8{5, 5, 5, 5}));
  EXPECT_EQ(made, 2) << "pixels replaced whole are never drawn";
}

}  // namespace
}  // namespace eng
