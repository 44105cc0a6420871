// How soon the game shows its first frame: `workshop --drive` started headless, one frame stepped,
// then quit, each run a fresh process (a cold start: nothing of an earlier run is cached), timed from
// the spawn to the process's end. The minimum over the runs is the figure to quote on a busy machine.
//   build/release/bench/benchmarks --benchmark_filter=StartToFirstFrame
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(BM_HeadlessStartToFirstFrame)->Iterations(15)->Unit(benchmark::kMillisecond);
