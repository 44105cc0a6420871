/*
 * Shrinks images by averaging blocks of pixels, and encodes a list of frames as an endlessly
 * looping GIF. The encoder builds one palette shared by the whole file, then turns each pixel into
 * a palette index through a position-based dither. Output goes to a ".tmp" file beside the target
 * and is renamed only after a successful close, so a failed encode leaves an existing picture at
 * the target alone. Without WORKSHOP_HAVE_GIF the writer only reports an error.
 */
#include "app/animation.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#ifdef WORKSHOP_HAVE_GIF
#include <gif_lib.h>
#endif

namespace app {

eng::Image Downscale(const eng::Image& src, int width, int height) {
  eng::Image out(width, height);
  if (src.Empty()) return out;
  for (int y = 0; y < height; ++y) {
    // Source rows y0 up to but not including y1 feed one output row: 5 rows into 2 gives 0-1 and
    // 2-4. The max keeps at least one row when enlarging, so n below is never zero.
    const int y0 = y * src.height / height, y1 = std::max(y0 + 1, (y + 1) * src.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * src.width / width, x1 = std::max(x0 + 1, (x + 1) * src.width / width);
      unsigned acc[4] = {0, 0, 0, 0}, n = 0;
      for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx) {
          const eng::Rgba8& p = src.At(xx, yy);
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

#ifdef WORKSHOP_HAVE_GIF

namespace {

// 6 levels of red, 7 of green, 6 of blue: 252 colours, every frame the same.
constexpr int kR = 6, kG = 7, kB = 6;

// The threshold, from 0 up to 15/16, decides whether a value between two levels rounds up: red 100
// of 255 scales to 1.96, which gives level 1 at threshold 0 and level 2 at 0.5.
uint8_t Level(int v, int levels, float threshold) {
  const float scaled = float(v) / 255.0f * float(levels - 1) + threshold;
  return uint8_t(std::clamp(int(scaled), 0, levels - 1));
}

}  // namespace

bool WriteAnimatedGif(const std::string& path, const std::vector<eng::Image>& frames, double delaySeconds,
                      std::string& error) {
  if (frames.empty() || frames[0].Empty()) {
    error = "no frames to write";
    return false;
  }
  const int w = frames[0].width, h = frames[0].height;
  int status = 0;
  GifFileType* gif = EGifOpenFileName((path + ".tmp").c_str(), false, &status);
  if (!gif) {
    error = "cannot write '" + path + "': " + GifErrorString(status);
    return false;
  }
  // giflib wants a power of two for the map size, so the four entries past the 252 colours stay
  // black and unused.
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) map->Colors[i] = {0, 0, 0};
  for (int r = 0; r < kR; ++r) {
    for (int g = 0; g < kG; ++g) {
      for (int b = 0; b < kB; ++b) {
        // This index formula must match the one that fills the rows below; the last colour lands
        // at (5 * 7 + 6) * 6 + 5 = 251.
        map->Colors[(r * kG + g) * kB + b] = {GifByteType(r * 255 / (kR - 1)), GifByteType(g * 255 / (kG - 1)),
                                              GifByteType(b * 255 / (kB - 1))};
      }
    }
  }
  EGifSetGifVersion(gif, true);  // the loop and the frame delays are GIF89a extensions
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
  // Loop for ever.
  const unsigned char loop[3] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<GifByteType> row(static_cast<size_t>(w));
  for (const eng::Image& frame : frames) {
    if (!ok) break;
    if (frame.width != w || frame.height != h) continue;
    GraphicsControlBlock gcb{};
    // GIF delays count hundredths of a second: 0.05 s becomes 5, and anything shorter than 2 is
    // raised to 2.
    gcb.DelayTime = std::max(2, int(delaySeconds * 100.0 + 0.5));
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    // GIF rows run top-down; ours bottom-up.
    for (int y = h - 1; ok && y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const eng::Rgba8& p = frame.At(x, y);
        // The threshold depends only on the pixel's position, so an unchanged pixel gets the same
        // index in every frame.
        const float t = kBayer[y & 3][x & 3] / 16.0f;
        row[size_t(x)] = GifByteType((Level(p.r, kR, t) * kG + Level(p.g, kG, t)) * kB + Level(p.b, kB, t));
      }
      ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    }
  }
  // Read before closing, because EGifCloseFile frees gif.
  const int gifError = gif->Error;
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &status) != GIF_OK) ok = false;
  if (!ok) {
    error = "cannot write '" + path + "': " + GifErrorString(gifError ? gifError : status);
    std::remove((path + ".tmp").c_str());
    return false;
  }
  std::error_code ec;  // giflib makes its files private to the user; a picture to share is not
  std::filesystem::permissions(path + ".tmp",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               ec);
  if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
    error = "cannot rename the animation into '" + path + "'";
    std::remove((path + ".tmp").c_str());
    return false;
  }
  return true;
}

#else

bool WriteAnimatedGif(const std::string& path, const std::vector<eng::Image>&, double, std::string& error) {
  error = "'" + path + "': this build has no GIF support";
  return false;
}

#endif

}  // namespace app
