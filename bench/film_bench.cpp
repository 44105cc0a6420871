// The film of a controller's making (the share card's animation): what one frame of it costs the main
// loop, a frame taken every quarter second of play. Taking it: scaling a 1280 × 720 frame down on the
// GPU and reading it back through a pixel buffer, collected frames later (the GPU side included, as
// the software rasteriser runs it on the CPU; compare with the same frames without the copy). Keeping it: compressing
// the 320 × 180 copy as a GIF frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/platform/gif_codec.h"
#include "engine/render/detail/gl.h"
#include "engine/render/frame_tap.h"
#include "engine/render/gpu_device.h"

namespace {

using namespace eng;

void BM_FilmTakeFrame720p(benchmark::State& state) {
  static std::unique_ptr<GpuDevice> device =
      GpuDevice::Create({.mode = GpuMode::Offscreen, .width = 1280, .height = 720}).device;
  if (!device) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  device->MakeCurrent();
  FrameTap tap(*device);
  size_t copies = 0;
  for (auto _ : state) {
    glClearColor(0.4f, 0.6f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (state.range(0)) tap.Request({320, 180});
    tap.AfterDraw();
    device->Present();
    copies += tap.Collect().size();
  }
  copies += tap.Collect(true).size();
  state.counters["copies"] = double(copies);
}
// Arg 0: the same frames (a clear and the swap) without a copy, the floor to compare with.
BENCHMARK(BM_FilmTakeFrame720p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FilmKeepFrame320(benchmark::State& state) {
  // A frame with the gradients and flat areas of the game's pictures, and some noise.
  Image frame(320, 180);
  uint32_t seed = 7;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint8_t n = uint8_t((seed >> 24) & 15);
      frame.At(x, y) = {uint8_t(150 + x / 4 + n), uint8_t(90 + y / 2 + n), uint8_t(x < 160 ? 60 : 200), 255};
    }
  }
  std::string error;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> f = EncodeGifFrame(frame, error);
    bytes = f.size();
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_FilmKeepFrame320)->Unit(benchmark::kMicrosecond);

}  // namespace
