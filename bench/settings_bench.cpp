// Cost of the stored settings' end-of-frame commit on a real database file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/settings.h"

namespace {

// A fresh database in the temporary folder, removed with its journal files afterwards.
struct TempDb {
  std::filesystem::path dir;
  std::string path;
  TempDb() {
    dir = std::filesystem::temp_directory_path() / ("settings_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = (dir / "settings.db").string();
  }
  ~TempDb() { std::filesystem::remove_all(dir); }
};

// One frame that changes one integer: the commit a coin payment or a flag costs.
void BM_SetIntAndEndFrame(benchmark::State& state) {
  TempDb db;
  auto settings = eng::Settings::Open(db.path);
  for (int i = 0; i < 50; ++i) settings->SetInt("filler" + std::to_string(i), i);
  settings->EndFrame();
  int v = 0;
  for (auto _ : state) {
    settings->SetInt("Rated", ++v);
    settings->EndFrame();
  }
}
BENCHMARK(BM_SetIntAndEndFrame)->Unit(benchmark::kMicrosecond);

// One frame that stores a painted texture (a 1.4 MB Base64 PNG); alternates two texts so every frame
// really writes.
void BM_SetLargeTextAndEndFrame(benchmark::State& state) {
  TempDb db;
  auto settings = eng::Settings::Open(db.path);
  std::string a(1400 * 1024, 'A'), b(1400 * 1024, 'B');
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    settings->SetString("tempTexture1", flip ? a : b);
    settings->EndFrame();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_SetLargeTextAndEndFrame)->Unit(benchmark::kMillisecond);

// The same large text set again: nothing is written.
void BM_SetUnchangedLargeTextAndEndFrame(benchmark::State& state) {
  TempDb db;
  auto settings = eng::Settings::Open(db.path);
  std::string a(1400 * 1024, 'A');
  settings->SetString("tempTexture1", a);
  settings->EndFrame();
  for (auto _ : state) {
    settings->SetString("tempTexture1", a);
    settings->EndFrame();
  }
}
BENCHMARK(BM_SetUnchangedLargeTextAndEndFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
