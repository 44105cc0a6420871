/*
 * Checks the PNG encoder and decoder against each other and against libpng, used directly as an
 * independent reader and writer. The round trip alone would miss a row flip made the same way in
 * both directions, so one test reads an encoded file through libpng, and WriteWithFormat makes
 * libpng files for DecodePng to read. Images count rows from the bottom and PNG files from the
 * top, which decides the coordinates expected below. Failure cases must give an error text and an
 * empty image.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <random>

#include "engine/platform/png_codec.h"
#include "paint_fixtures.h"

namespace {

using eng::DecodePng;
using eng::EncodePng;
using eng::Image;
using eng::Rgba8;

TEST(PngCodec, RoundTripKeepsEveryPixelAndTheBottomUpRowOrder) {
  for (const eng::PngEncodeOptions opts : {eng::PngEncodeOptions{}, eng::PngEncodeOptions{-1, false},
                                           eng::PngEncodeOptions{9, true}}) {
    // Unequal sides expose swapped width and height, and the pattern varies alpha as well as
    // colour.
    const Image img = painttest::Pattern(13, 7);
    const auto enc = EncodePng(img, opts);
    ASSERT_TRUE(enc.ok) << enc.error;
    const auto dec = DecodePng(enc.bytes);
    ASSERT_TRUE(dec.ok) << dec.error;
    EXPECT_EQ(dec.image.width, 13);
    EXPECT_EQ(dec.image.height, 7);
    EXPECT_EQ(dec.image.pixels, img.pixels);
  }
}

TEST(PngCodec, TheFileStoresTheTopRowFirst) {
  Image img(2, 2, Rgba8{0, 0, 255, 255});
  img.At(0, 1) = Rgba8{255, 0, 0, 255};  // top-left in a bottom-up image
  const auto enc = EncodePng(img);
  ASSERT_TRUE(enc.ok);
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&pi, enc.bytes.data(), enc.bytes.size()));
  // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it: 2 x 2 texels of 4 bytes give 16.
  pi.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> raw(PNG_IMAGE_SIZE(pi));
  ASSERT_TRUE(png_image_finish_read(&pi, nullptr, raw.data(), 0, nullptr));
  // Had the bottom row been stored first, this pixel would be blue, with raw[0] 0 and raw[2] 255.
  EXPECT_EQ(raw[0], 255);  // first pixel of the file is red
  EXPECT_EQ(raw[2], 0);
}

TEST(PngCodec, AnEmptyImageIsAnError) {
  const auto enc = EncodePng(Image{});
  EXPECT_FALSE(enc.ok);
  EXPECT_FALSE(enc.error.empty());
}

// PNGs of other colour types and depths, written with libpng's simplified writer.
std::vector<uint8_t> WriteWithFormat(uint32_t format, const std::vector<uint8_t>& pixels, int w, int h,
                                     const std::vector<uint8_t>* colormap = nullptr) {
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  pi.width = uint32_t(w);
  pi.height = uint32_t(h);
  pi.format = format;
  // Four bytes per RGBA entry, so an 8-byte map has 2 entries.
  if (colormap) pi.colormap_entries = uint32_t(colormap->size() / 4);
  png_alloc_size_t size = 0;
  // Encodes without an output buffer just to learn the size. EXPECT is used because gtest's ASSERT
  // macros need a function returning void.
  EXPECT_TRUE(png_image_write_get_memory_size(pi, size, 0, pixels.data(), 0, colormap ? colormap->data() : nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&pi, out.data(), &size, 0, pixels.data(), 0, colormap ? colormap->data() : nullptr));
  // The write call takes the buffer's capacity in size and leaves the bytes written there.
  out.resize(size);
  return out;
}

TEST(PngCodec, OtherColourTypesAndDepthsDecodeToRgba8) {
  {  // 8-bit grey: opaque grey texels
    const auto bytes = WriteWithFormat(PNG_FORMAT_GRAY, {10, 20, 30, 40}, 2, 2);
    const auto dec = DecodePng(bytes);
    ASSERT_TRUE(dec.ok) << dec.error;
    EXPECT_EQ(dec.image.At(0, 1), (Rgba8{10, 10, 10, 255}));  // first file row is the top
    EXPECT_EQ(dec.image.At(1, 0), (Rgba8{40, 40, 40, 255}));
  }
  {  // grey + alpha
    const auto bytes = WriteWithFormat(PNG_FORMAT_GA, {50, 128}, 1, 1);
    const auto dec = DecodePng(bytes);
    ASSERT_TRUE(dec.ok) << dec.error;
    EXPECT_EQ(dec.image.At(0, 0), (Rgba8{50, 50, 50, 128}));
  }
  {  // 8-bit RGB without alpha
    const auto bytes = WriteWithFormat(PNG_FORMAT_RGB, {1, 2, 3}, 1, 1);
    const auto dec = DecodePng(bytes);
    ASSERT_TRUE(dec.ok) << dec.error;
    EXPECT_EQ(dec.image.At(0, 0), (Rgba8{1, 2, 3, 255}));
  }
  {  // 16-bit RGBA (linear 16-bit input is written as a 16-bit file)
    // Only the extremes 0 and 65535 are used, since they stay 0 and 255 whether or not linear
    // values are converted to sRGB.
    const std::vector<uint16_t> px = {65535, 0, 65535, 65535};
    std::vector<uint8_t> raw(8);
    std::memcpy(raw.data(), px.data(), 8);
    const auto bytes = WriteWithFormat(PNG_FORMAT_LINEAR_RGB_ALPHA, raw, 1, 1);
    const auto dec = DecodePng(bytes);
    ASSERT_TRUE(dec.ok) << dec.error;
    EXPECT_EQ(dec.image.At(0, 0).r, 255);
    EXPECT_EQ(dec.image.At(0, 0).g, 0);
    EXPECT_EQ(dec.image.At(0, 0).a, 255);
  }
  {  // palette with transparency
    const std::vector<uint8_t> map = {255, 0, 0, 255, 0, 255, 0, 64};
    // With the colormap flag the pixels are one-byte indices, and RGBA describes the map's
    // entries.
    const auto bytes = WriteWithFormat(PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, {0, 1}, 2, 1, &map);
    const auto dec = DecodePng(bytes);
    ASSERT_TRUE(dec.ok) << dec.error;
    EXPECT_EQ(dec.image.At(0, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(dec.image.At(1, 0).a, 64);
  }
}

TEST(PngCodec, GarbageGivesAnErrorAndNoImage) {
  const auto good = EncodePng(painttest::Pattern(16, 16)).bytes;
  std::vector<std::vector<uint8_t>> cases = {
      {},
      {1, 2, 3},
      std::vector<uint8_t>(good.begin(), good.begin() + 8),          // signature only
      std::vector<uint8_t>(good.begin(), good.begin() + 40),         // cut in the header
      std::vector<uint8_t>(good.begin(), good.end() - good.size() / 2),  // cut in the pixels
  };
  std::vector<uint8_t> flipped = good;
  // XOR with 0xFF changes the byte whatever its value was.
  flipped[flipped.size() / 2] ^= 0xFF;  // damaged pixel data (CRC and zlib both notice)
  cases.push_back(flipped);
  std::vector<uint8_t> huge = good;  // header claims 100000 x 100000
  // The width follows the 8-byte signature and the chunk's length and type, high byte first:
  // 0x000186A0 is 100000.
  huge[16] = 0; huge[17] = 1; huge[18] = 0x86; huge[19] = 0xA0;
  cases.push_back(huge);
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    std::vector<uint8_t> noisy = good;
    // Offsets start at 8 to keep the signature intact, so the decoder gets past it to the chunks.
    for (int k = 0; k < 4; ++k) noisy[8 + rng() % (noisy.size() - 8)] = uint8_t(rng());
    cases.push_back(noisy);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto dec = DecodePng(cases[i]);
    // The first seven cases must fail. A noisy one may decode, for instance if the random bytes
    // equal those they replace.
    if (i < 7) {
      EXPECT_FALSE(dec.ok) << "case " << i;
      EXPECT_FALSE(dec.error.empty()) << "case " << i;
    }
    if (!dec.ok) {
      EXPECT_TRUE(dec.image.Empty()) << "case " << i;  // never a half-filled image
    }
  }
}

}  // namespace
