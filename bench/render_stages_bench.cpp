// What the workshop costs to draw, stage by stage, on the offscreen context (the software rasteriser,
// which like a low-end phone's GPU is bound by fill and vertices): the character, clean and colour dip
// stages at 1280 × 720 and at 540 × 960 (a portrait phone), each frame waited for. Besides the frame
// time each reports its draw calls and triangles, and the same run's floor: a clear plus the same
// number of one-triangle draws, so `vsFloor` says how far the frame is from what its draw count costs
// at the least (`vsFloorCpu` the same in processor time, all threads); and the fill floor: the same
// frame, every draw with its geometry, blending, depth and stencil but shaded in one plain colour, so
// `vsFillFloor` says how far the frame is from what its covered pixels cost at the least. A stirring frame is timed
// with its paint uploads and with the same paint kept off the GPU, each frame waited for and queued as the window sends
// them; an offscreen autoplay reports its peak memory. WORKSHOP_BENCH_SHOTS=DIR saves each view timed.
//   build/release/bench/benchmarks --benchmark_filter='Stage|Stirring'
//   build/release/bench/benchmarks --benchmark_filter=Autoplay   (a few minutes: ten customers)
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/driver.h"
#include "app/game_app.h"
#include "customers/character_stage.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_device.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "game/game_manager.h"

namespace {

enum class Stage { Character, Clean, ColourDip };

constexpr int kStageFrames = 200;  // frames timed in each stage
constexpr int kStirFrames = 360;   // six sweeps there and back

app::Options GameOptions(int width, int height) {
  app::Options o;
  o.drive = true;
  o.display = app::DisplayMode::Offscreen;
  o.width = width;
  o.height = height;
  o.dataDir = std::filesystem::temp_directory_path().string() + "/workshop_stage_bench_" + std::to_string(::getpid());
  return o;
}

void Frames(app::GameApp& game, int n) {
  for (int i = 0; i < n; ++i) {
    game.Step();
    game.renderer().device()->Finish();
  }
}

// Taps an interface control through the real input path, as the automation driver does.
bool Press(app::GameApp& game, const std::string& path) {
  app::Driver driver(game.scene(), game.settings(), 1.0 / 60.0, app::MakeDriverHooks(game));
  return driver.Handle(R"({"cmd":"press","path":")" + path + R"("})").find(R"("ok":true)") != std::string::npos;
}

// Puts a stage's tip away once it has come up, as a player does on a first visit.
void DismissTip(app::GameApp& game) {
  Frames(game, 30);
  Press(game, "UI/How To Play/Card/Got it");
}

// With WORKSHOP_BENCH_SHOTS set to a folder, saves what a benchmark measures there as `name`.png, so
// the view timed can be looked at.
void Shot(app::GameApp& game, const std::string& name, bool flat = false) {
  if (const char* folder = std::getenv("WORKSHOP_BENCH_SHOTS")) {
    game.renderer().SetFlatShading(flat);
    game.renderer().SaveScreenshot(std::string(folder) + "/" + name + ".png");
    game.renderer().SetFlatShading(false);
  }
}

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::Character: return "character";
    case Stage::Clean: return "clean";
    case Stage::ColourDip: return "colour_dip";
  }
  return "stage";
}

// Brings a fresh game to `stage` as a player would see it: the terms accepted, the stage's tip put
// away, the camera arrived, the colour dip with its three drops fallen and spread.
void Enter(app::GameApp& game, Stage stage) {
  Frames(game, 2);
  Press(game, "UI/Terms/Card/Accept");
  DismissTip(game);
  Frames(game, 120);  // the opening motion to the counter
  if (stage == Stage::Character) return;
  if (stage == Stage::Clean) {
    game.scene().Find("Stages/0 Character")->GetComponent<customers::CharacterStage>()->SelectCharacter();
    Frames(game, 200);  // the shell comes down and the stage's screen (and with it the tip) comes up
    DismissTip(game);
    Frames(game, 30);
    return;
  }
  game::GameManager::instance->SetController(game::Controller::XBox);
  game::GameManager::instance->SelectStage(2);
  DismissTip(game);
  for (int k : {1, 5, 3}) {  // red, blue and yellow, each dropped and spread before the next
    Press(game, "UI/2 Colour Dip Screen/Colours/Colour " + std::to_string(k));
    Frames(game, 108);
  }
}

// A clear plus `draws` one-triangle draws through the same renderer path, on the same device.
class Floor {
 public:
  Floor(eng::GpuDevice& device, size_t draws)
      : renderer_(scene_, {.device = &device, .shaderFolder = WORKSHOP_SOURCE_DIR "/assets/shaders"}) {
    eng::GameObject& camObj = scene_.CreateObject("Main Camera");
    camObj.transform().SetPosition({0, 0, -5});
    camObj.AddComponent<eng::Camera>();
    eng::MeshData tri;
    tri.positions = {{-0.01f, -0.01f, 0.0f}, {0.0f, 0.01f, 0.0f}, {0.01f, -0.01f, 0.0f}};
    tri.indices = {0, 1, 2};
    auto mesh = std::make_shared<eng::Mesh>(tri, "one triangle");
    auto material = std::make_shared<eng::Material>("unlit");
    for (size_t i = 0; i < draws; ++i) {
      scene_.CreateObject("Triangle " + std::to_string(i)).AddComponent<eng::MeshRenderer>(mesh, std::vector{material});
    }
    scene_.FinishBuild();
  }
  void Frame() { renderer_.RenderFrame(); }

 private:
  eng::Scene scene_;
  eng::Renderer renderer_;
};

// Wall and processor time (every thread of the process: the rasteriser's too) of one call.
struct Cost {
  double wallMs = 0.0, cpuMs = 0.0;
};
template <typename F>
Cost Measure(F&& f) {
  auto cpuNow = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
  };
  const double cpu0 = cpuNow();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(), cpuNow() - cpu0};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The stage's frame and the floor take turns, so both meet the same load on a shared machine; each
// figure is the median over the frames. Processor time counts the rasteriser's threads as well, and
// moves far less than the wall clock when other programs compete for the cores.
void BM_StageFrame(benchmark::State& state, Stage stage, int width, int height) {
  app::GameApp game(GameOptions(width, height));
  if (!game.ok()) {
    state.SkipWithError(("no offscreen GL context: " + game.error()).c_str());
    return;
  }
  Enter(game, stage);
  Shot(game, std::string(StageName(stage)) + "_" + std::to_string(width) + "x" + std::to_string(height));
  eng::Renderer& renderer = game.renderer();
  eng::GpuDevice& device = *renderer.device();
  auto frame = [&] {
    renderer.RenderFrame();
    device.Finish();
  };
  frame();
  const eng::RenderStats stats = renderer.stats();
  Floor floor(device, stats.drawCalls);
  auto floorFrame = [&] {
    floor.Frame();
    device.Finish();
  };
  // The fill floor: the stage's own frame, every draw shaded in one plain colour.
  auto fillFrame = [&] {
    renderer.SetFlatShading(true);
    frame();
    renderer.SetFlatShading(false);
  };
  Shot(game, std::string(StageName(stage)) + "_" + std::to_string(width) + "x" + std::to_string(height) + "_fill_floor",
       true);
  std::vector<double> wall, cpu, floorWall, floorCpu, fillWall, fillCpu;
  for (auto _ : state) {
    const Cost c = Measure(frame);
    wall.push_back(c.wallMs);
    cpu.push_back(c.cpuMs);
    state.PauseTiming();
    const Cost f = Measure(floorFrame);
    floorWall.push_back(f.wallMs);
    floorCpu.push_back(f.cpuMs);
    const Cost fill = Measure(fillFrame);
    fillWall.push_back(fill.wallMs);
    fillCpu.push_back(fill.cpuMs);
    state.ResumeTiming();
  }
  state.counters["drawCalls"] = double(stats.drawCalls);
  state.counters["triangles"] = double(stats.triangles);
  state.counters["shadows"] = double(stats.shadows);
  state.counters["frameMs"] = Median(wall);
  state.counters["floorMs"] = Median(floorWall);
  state.counters["vsFloor"] = Median(wall) / Median(floorWall);
  state.counters["cpuMs"] = Median(cpu);
  state.counters["floorCpuMs"] = Median(floorCpu);
  state.counters["vsFloorCpu"] = Median(cpu) / Median(floorCpu);
  // Where the frame's time goes: a few frames drawn pass by pass, waiting for the GPU after each.
  renderer.SetPassTiming(true);
  std::vector<double> clear, opaque, shadows, transparent, particles, interface;
  for (int i = 0; i < 21; ++i) {
    frame();
    const eng::RenderStats::PassMs& p = renderer.stats().passMs;
    for (auto [v, ms] : {std::pair{&clear, p.clear},
                         {&opaque, p.opaque},
                         {&shadows, p.shadows},
                         {&transparent, p.transparent},
                         {&particles, p.particles},
                         {&interface, p.interface}}) {
      v->push_back(ms);
    }
  }
  renderer.SetPassTiming(false);
  state.counters["passClearMs"] = Median(clear);
  state.counters["passOpaqueMs"] = Median(opaque);
  state.counters["passShadowsMs"] = Median(shadows);
  state.counters["passTransparentMs"] = Median(transparent);
  state.counters["passParticlesMs"] = Median(particles);
  state.counters["passInterfaceMs"] = Median(interface);
  state.counters["fillFloorMs"] = Median(fillWall);
  state.counters["vsFillFloor"] = Median(wall) / Median(fillWall);
  state.counters["fillFloorCpuMs"] = Median(fillCpu);
  state.counters["vsFillFloorCpu"] = Median(cpu) / Median(fillCpu);
}

// A stirring frame of the colour dip, the stick swept to and fro across the bowl: the smear lands on
// the liquid every frame. `uploads` false keeps the painted texture off the GPU (the liquid shows a
// still copy of the same size instead), so the two differ only in the upload and its mipmaps.
// `waited` waits for each frame to be drawn; otherwise frames go as the window's loop sends them (up
// to GpuDevice::kMaxFramesInFlight queued), so an upload that had to wait for a queued frame still
// drawing from the texture would show as a slower frame.
void BM_StirringFrame(benchmark::State& state, bool uploads, bool waited) {
  app::GameApp game(GameOptions(1280, 720));
  if (!game.ok()) {
    state.SkipWithError(("no offscreen GL context: " + game.error()).c_str());
    return;
  }
  Enter(game, Stage::ColourDip);
  eng::GameObject* liquid = game.scene().Find("Room/Bowl/Liquid");
  eng::Material& material = *liquid->GetComponent<eng::MeshRenderer>()->sharedMaterialPtr(0);
  const std::shared_ptr<eng::Texture> painted = liquid->GetComponent<eng::PaintableTexture>()->texture();
  if (!uploads) {
    auto still = eng::Texture::FromImage(*painted->cpu(), painted->desc());
    material.SetTexture("_MainTex", still);
  }
  eng::Camera* cam = eng::Camera::Main(game.scene());
  const glm::vec3 centre = cam->WorldToScreenPoint(liquid->transform().position());
  eng::Input& in = game.scene().input();
  in.FeedPointerMove(centre.x - 200.0f, centre.y);
  Frames(game, 1);
  in.FeedMouseButton(0, true);
  Frames(game, 2);
  int i = 0;
  size_t uploaded = 0;
  double uploadMs = 0.0;
  for (auto _ : state) {
    const float t = float(i % 60) / 30.0f;  // there and back in a second
    in.FeedPointerMove(centre.x - 200.0f + 400.0f * (t < 1.0f ? t : 2.0f - t),
                       centre.y + 40.0f * float((i / 60) % 3 - 1));
    game.Step();
    if (waited) game.renderer().device()->Finish();
    uploaded += game.renderer().stats().uploadedBytes;
    uploadMs += game.renderer().stats().uploadMs;
    ++i;
  }
  game.renderer().device()->Finish();
  Shot(game, std::string("stirring") + (uploads ? "" : "_still") + (waited ? "" : "_queued"));
  in.FeedMouseButton(0, false);
  if (uploads && uploaded == 0) {
    state.SkipWithError("no paint reached the GPU: the stick did not stir the liquid");
    return;
  }
  state.counters["uploadKB"] = benchmark::Counter(double(uploaded) / 1024.0, benchmark::Counter::kAvgIterations);
  state.counters["uploadMs"] = benchmark::Counter(uploadMs, benchmark::Counter::kAvgIterations);
  state.counters["mipBuilds"] = double(painted->mipBuilds());
}

// Peak memory of `workshop --autoplay N --offscreen`, in its own process: every texture, mesh and
// buffer must be freed with its owner, and frames must not pile up in the rasteriser's queue.
void BM_OffscreenAutoplayPeakMemory(benchmark::State& state) {
  const std::string data =
      std::filesystem::temp_directory_path().string() + "/workshop_autoplay_bench_" + std::to_string(::getpid());
  const std::string command = std::string("'") + WORKSHOP_EXE + "' --autoplay " + std::to_string(state.range(0)) +
                              " --offscreen --data-dir '" + data + "' > /dev/null 2>&1";
  int status = 0;
  for (auto _ : state) status = std::system(command.c_str());
  std::filesystem::remove_all(data);
  if (status != 0) {
    state.SkipWithError("the autoplay run failed");
    return;
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["peakMB"] = double(children.ru_maxrss) / 1024.0;  // the largest child: the game
}

}  // namespace

BENCHMARK(BM_OffscreenAutoplayPeakMemory)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
// Each runs once, for a fixed number of frames: bringing the game to its stage takes longer than the
// frames timed, so the harness must not start it again to find an iteration count.
BENCHMARK_CAPTURE(BM_StageFrame, Character720p, Stage::Character, 1280, 720)
    ->Iterations(kStageFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StageFrame, Clean720p, Stage::Clean, 1280, 720)
    ->Iterations(kStageFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StageFrame, ColourDip720p, Stage::ColourDip, 1280, 720)
    ->Iterations(kStageFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StageFrame, CharacterPortrait, Stage::Character, 540, 960)
    ->Iterations(kStageFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StageFrame, CleanPortrait, Stage::Clean, 540, 960)
    ->Iterations(kStageFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StageFrame, ColourDipPortrait, Stage::ColourDip, 540, 960)
    ->Iterations(kStageFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StirringFrame, WithUploads, true, true)->Iterations(kStirFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StirringFrame, WithoutUploads, false, true)
    ->Iterations(kStirFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StirringFrame, QueuedWithUploads, true, false)
    ->Iterations(kStirFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StirringFrame, QueuedWithoutUploads, false, false)
    ->Iterations(kStirFrames)
    ->Unit(benchmark::kMillisecond);
