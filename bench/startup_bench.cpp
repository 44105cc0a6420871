// How soon the game shows its first frame: `workshop --drive` started headless, one frame stepped,
// then quit, each run a fresh process (a cold start: nothing of an earlier run is cached), timed from
// the spawn to the process's end. The minimum over the runs is the figure to quote on a busy machine.
//   build/release/bench/benchmarks --benchmark_filter=StartToFirstFrame
// And what each stage's first frames cost: the built-in player serves customers (every decoration
// comes up), and the two frames a stage begins with are timed against the stage's usual frame.
//   build/release/bench/benchmarks --benchmark_filter=StageFirstFrames
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/autoplay.h"
#include "app/game_app.h"
#include "game/game_types.h"

namespace {

void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
  const std::string data =
      std::filesystem::temp_directory_path().string() + "/workshop_start_bench_" + std::to_string(::getpid());
  const std::string command = std::string(R"(printf '{"cmd":"step","frames":1}\n{"cmd":"quit"}\n' | ')") +
                              WORKSHOP_EXE + "' --drive --data-dir '" + data + "' > /dev/null 2>&1";
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    std::filesystem::remove_all(data);  // first start: the settings store is made as well
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (status != 0) {
      state.SkipWithError("the game did not start");
      break;
    }
    best = std::min(best, ms);
  }
  std::filesystem::remove_all(data);
  state.counters["bestMs"] = best;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// state.range(0) customers, served headless (the game's own work, no drawing) or offscreen (drawn by
// the software rasteriser) as state.range(1) says. Per stage: `first<N>Ms`, the longest of the two
// frames any visit of stage N began with; `usual<N>Ms`, the median of its other frames.
void BM_StageFirstFrames(benchmark::State& state) {
  app::Options o;
  o.display = state.range(1) != 0 ? app::DisplayMode::Offscreen : app::DisplayMode::Headless;
  o.dataDir = std::filesystem::temp_directory_path().string() + "/workshop_first_frames_" + std::to_string(::getpid());
  std::map<int, double> first;
  std::map<int, std::vector<double>> usual;
  for (auto _ : state) {
    std::filesystem::remove_all(o.dataDir);
    app::GameApp game(o);
    int stage = -1, framesIn = 0;
    app::AutoplayDesc desc{.customers = int(state.range(0))};
    desc.onFrame = [&](int now, double ms) {
      framesIn = now == stage ? framesIn + 1 : 0;
      stage = now;
      if (now < 0) return;
      if (framesIn < 2) {
        first[now] = std::max(first[now], ms);
      } else {
        usual[now].push_back(ms);
      }
    };
    app::AutoPlayer player(game, desc);
    if (!player.Run().value("ok", false)) {
      state.SkipWithError("the autoplay run did not serve every customer");
      break;
    }
  }
  std::filesystem::remove_all(o.dataDir);
  for (const auto& [n, ms] : first) {
    state.counters["first" + std::to_string(n) + "Ms"] = ms;
    state.counters["usual" + std::to_string(n) + "Ms"] = Median(usual[n]);
  }
}

}  // namespace

BENCHMARK(BM_StageFirstFrames)->Args({6, 0})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_StageFirstFrames)->Args({6, 1})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_HeadlessStartToFirstFrame)->Iterations(15)->Unit(benchmark::kMillisecond);
