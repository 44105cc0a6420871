// Whole-game frame costs: the workshop scene stepped headless (game logic, tweens, interface, paint,
// draw list) and rendered offscreen at 1280×720 on the software rasteriser (for comparison between
// changes only: llvmpipe is far slower than a phone's GPU).
#include <unistd.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "app/game_app.h"
#include "engine/render/renderer.h"

namespace {

app::Options BenchOptions(app::DisplayMode mode) {
  app::Options o;
  o.drive = true;
  o.display = mode;
  o.dataDir = std::filesystem::temp_directory_path().string() + "/workshop_bench_" + std::to_string(::getpid());
  o.assetsDir = WORKSHOP_SOURCE_DIR;
  return o;
}

void BM_WorkshopFrameHeadless(benchmark::State& state) {
  app::GameApp game(BenchOptions(app::DisplayMode::Headless));
  for (int i = 0; i < 120; ++i) game.Step();  // past the opening motions
  for (auto _ : state) game.Step();
}
BENCHMARK(BM_WorkshopFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_WorkshopFrameOffscreen720p(benchmark::State& state) {
  app::GameApp game(BenchOptions(app::DisplayMode::Offscreen));
  if (!game.ok()) {
    state.SkipWithError(("no offscreen GL context: " + game.error()).c_str());
    return;
  }
  for (int i = 0; i < 30; ++i) game.Step();
  for (auto _ : state) game.Step();
  state.counters["drawCalls"] = double(game.renderer().stats().drawCalls);
}
BENCHMARK(BM_WorkshopFrameOffscreen720p)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
