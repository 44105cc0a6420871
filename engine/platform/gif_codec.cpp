/*
 * Builds looping GIFs in two stages that share one fixed palette. EncodeGifFrame dithers a picture
 * to palette indexes, lets giflib compress it into a vector, and cuts out only the bytes that
 * belong to that picture. JoinGif then writes the file's frame around such pieces by hand: header,
 * palette, loop block, a delay before each picture and the trailer. The pieces carry no colours of
 * their own, so both stages must take them from PaletteColour. Downscale is a separate helper that
 * averages blocks of pixels.
 */
#include "engine/platform/gif_codec.h"

#include <algorithm>
#include <cstring>

#ifdef WORKSHOP_HAVE_GIF
#include <gif_lib.h>
#endif

namespace eng {
namespace {

// 6 levels of red, 7 of green, 6 of blue: 252 colours, the rest of the 256 black.
constexpr int kR = 6, kG = 7, kB = 6;
constexpr int kColours = 256;

// Undoes the index packing in EncodeGifFrame, where blue varies fastest. Index 100 gives r = 100 /
// 42 = 2, g = 16 % 7 = 2, b = 100 % 6 = 4, hence the colour (102, 85, 204).
Rgba8 PaletteColour(int i) {
  if (i >= kR * kG * kB) return {0, 0, 0, 255};
  const int r = i / (kG * kB), g = (i / kB) % kG, b = i % kB;
  return {uint8_t(r * 255 / (kR - 1)), uint8_t(g * 255 / (kG - 1)), uint8_t(b * 255 / (kB - 1)), 255};
}

// Scales v to the range of levels, adds the dither threshold and cuts off the fraction. With 6
// levels, 100 scales to 1.96: threshold 0 gives level 1, threshold 0.5 gives level 2. Thresholds
// stay below 1, so 0 and 255 keep their exact end levels.
[[maybe_unused]] uint8_t Level(int v, int levels, float threshold) {
  const float scaled = float(v) / 255.0f * float(levels - 1) + threshold;
  return uint8_t(std::clamp(int(scaled), 0, levels - 1));
}

// GIF stores numbers low byte first: 320 becomes 0x40, 0x01.
void PutU16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

#ifdef WORKSHOP_HAVE_GIF
// giflib's output callback; UserData is the vector passed to EGifOpen. Returning n reports that
// all bytes were taken, as any other count is a write error to giflib.
int ToVector(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}
#endif

}  // namespace

bool GifAvailable() {
#ifdef WORKSHOP_HAVE_GIF
  return true;
#else
  return false;
#endif
}

std::vector<uint8_t> EncodeGifFrame(const Image& frame, std::string& error) {
  if (frame.Empty()) {
    error = "an empty frame";
    return {};
  }
#ifdef WORKSHOP_HAVE_GIF
  std::vector<uint8_t> bytes;
  int status = 0;
  GifFileType* gif = EGifOpen(&bytes, ToVector, &status);
  if (!gif) {
    error = std::string("cannot start a GIF: ") + GifErrorString(status);
    return {};
  }
  ColorMapObject* map = GifMakeMapObject(kColours, nullptr);
  for (int i = 0; i < kColours; ++i) {
    const Rgba8 c = PaletteColour(i);
    map->Colors[i] = {c.r, c.g, c.b};
  }
  const int w = frame.width, h = frame.height;
  // giflib wants a screen descriptor before any image. Its bytes land before start and are
  // dropped, because JoinGif writes its own.
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
  // What giflib writes from here to the end of the last row is the frame's own part of the file.
  const size_t start = bytes.size();
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<GifByteType> row(static_cast<size_t>(w));
  // GIF rows run top-down; ours bottom-up.
  for (int y = h - 1; ok && y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const Rgba8& p = frame.At(x, y);
      // The threshold depends only on the pixel's position, so an unchanged area dithers alike in
      // each frame.
      const float t = kBayer[y & 3][x & 3] / 16.0f;
      // The largest index is (5 * 7 + 6) * 6 + 5 = 251, so the black filler entries are not used.
      row[size_t(x)] = GifByteType((Level(p.r, kR, t) * kG + Level(p.g, kG, t)) * kB + Level(p.b, kB, t));
    }
    ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
  }
  // Both are taken before EGifCloseFile, which frees gif and appends a trailer that must not end
  // up inside a joined film.
  const int gifError = gif->Error;
  const size_t end = bytes.size();
  GifFreeMapObject(map);
  EGifCloseFile(gif, &status);
  if (!ok) {
    error = std::string("cannot compress a GIF frame: ") + GifErrorString(gifError ? gifError : status);
    return {};
  }
  return std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(end));
#else
  error = "this build has no GIF support";
  return {};
#endif
}

std::vector<uint8_t> JoinGif(int width, int height, const std::vector<std::vector<uint8_t>>& frames,
                             double delaySeconds, double lastSeconds) {
  if (frames.empty() || width <= 0 || height <= 0) return {};
  // The exact file size: 13 bytes of signature and screen descriptor, the palette, the 19-byte
  // loop block and the trailer, then 8 bytes of control block for each frame.
  size_t total = 13 + 3 * kColours + 19 + 1;
  for (const auto& f : frames) total += 8 + f.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  const char* header = "GIF89a";  // the loop and the frame delays are GIF89a extensions
  out.insert(out.end(), header, header + 6);
  PutU16(out, width);
  PutU16(out, height);
  out.push_back(0xF7);  // a global colour table of 256 entries, 8 bits per primary
  out.push_back(0);     // background colour
  out.push_back(0);     // no aspect ratio
  for (int i = 0; i < kColours; ++i) {
    const Rgba8 c = PaletteColour(i);
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
  // Loop for ever.
  const uint8_t loop[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  out.insert(out.end(), loop, loop + 19);
  // Rounds to the nearest hundredth: 0.04 s gives 4, while 0.001 s gives 0 and is raised to 2. The
  // upper bound is what the 16-bit delay field can hold.
  auto hundredths = [](double seconds) { return std::clamp(int(seconds * 100.0 + 0.5), 2, 65535); };
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    const int delay = hundredths(i + 1 == frames.size() ? std::max(delaySeconds, lastSeconds) : delaySeconds);
    // Each frame replaces the last whole; no transparency.
    const uint8_t control[8] = {0x21, 0xF9, 4, 0, uint8_t(delay & 0xFF), uint8_t((delay >> 8) & 0xFF), 0, 0};
    out.insert(out.end(), control, control + 8);
    out.insert(out.end(), f.begin(), f.end());
  }
  out.push_back(0x3B);
  return out;
}

Image Downscale(const Image& src, int width, int height) {
  Image out(width, height);
  if (src.Empty()) return out;
  for (int y = 0; y < height; ++y) {
    // The source rows that output row y covers. Shrinking 5 rows to 2 gives [0, 2) and [2, 5), so
    // each is counted once. When enlarging, the range could come out empty; taking at least one
    // row repeats source pixels and keeps n above zero for the division below.
    const int y0 = y * src.height / height, y1 = std::max(y0 + 1, (y + 1) * src.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * src.width / width, x1 = std::max(x0 + 1, (x + 1) * src.width / width);
      unsigned acc[4] = {0, 0, 0, 0}, n = 0;
      for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx) {
          const Rgba8& p = src.At(xx, yy);
          acc[0] += p.r;
          acc[1] += p.g;
          acc[2] += p.b;
          acc[3] += p.a;
          ++n;
        }
      }
      out.At(x, y) = {uint8_t(acc[0] / n), uint8_t(acc[1] / n), uint8_t(acc[2] / n), uint8_t(acc[3] / n)};
    }
  }
  return out;
}

}  // namespace eng
