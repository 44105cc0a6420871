#pragma once
// Reads an animated GIF back with giflib's decoder, for tests of what the game writes: every frame as
// an RGBA8 image (rows bottom-up, as eng::Image stores them), its delay and whether the file loops.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/image.h"

#if __has_include(<gif_lib.h>)
#include <gif_lib.h>
#define WORKSHOP_TEST_GIF_READER 1

struct ReadGifResult {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  bool loops = false;
  std::vector<eng::Image> frames;
  std::vector<int> delays;  // hundredths of a second, one per frame
};

inline ReadGifResult ReadGif(const std::vector<uint8_t>& bytes) {
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
  } source{&bytes};
  ReadGifResult out;
  int status = 0;
  GifFileType* in = DGifOpen(
      &source,
      [](GifFileType* gif, GifByteType* to, int n) {
        auto* s = static_cast<Source*>(gif->UserData);
        const size_t take = std::min(size_t(n), s->bytes->size() - s->at);
        std::memcpy(to, s->bytes->data() + s->at, take);
        s->at += take;
        return int(take);
      },
      &status);
  if (!in) {
    out.error = GifErrorString(status);
    return out;
  }
  if (DGifSlurp(in) != GIF_OK) {
    out.error = GifErrorString(in->Error);
    DGifCloseFile(in, &status);
    return out;
  }
  out.width = in->SWidth;
  out.height = in->SHeight;
  out.loops = std::string(bytes.begin(), bytes.end()).find("NETSCAPE2.0") != std::string::npos;
  for (int k = 0; k < in->ImageCount; ++k) {
    const SavedImage& img = in->SavedImages[k];
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : in->SColorMap;
    eng::Image frame(img.ImageDesc.Width, img.ImageDesc.Height);
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const GifColorType c = map->Colors[img.RasterBits[size_t(y) * size_t(frame.width) + size_t(x)]];
        frame.At(x, frame.height - 1 - y) = {c.Red, c.Green, c.Blue, 255};
      }
    }
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(in, k, &gcb);
    out.frames.push_back(std::move(frame));
    out.delays.push_back(gcb.DelayTime);
  }
  DGifCloseFile(in, &status);
  out.ok = true;
  return out;
}
#endif
