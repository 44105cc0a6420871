#pragma once
// CPU pixels, 8-bit RGBA, rows bottom-up (row 0 is the bottom of the picture, matching texture
// coordinates and GL uploads). Kept apart from GPU textures: painting works on Images, the renderer
// uploads them.
#include <cstdint>
#include <vector>

namespace eng {

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba8> pixels;  // width * height, row-major, bottom row first

  Image() = default;
  Image(int w, int h, Rgba8 fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  Rgba8& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const Rgba8& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

}  // namespace eng
