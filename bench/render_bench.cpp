// Renderer costs: building one frame's draw list on the CPU (no GL) for a workshop-sized scene, and
// a painted tile's texture upload against a whole-texture upload on the offscreen context.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/gpu_device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using namespace eng;

// ~200 renderers in a small hierarchy, a few of them transparent or shadow casting, as the workshop has.
struct BenchScene {
  Scene scene;
  Camera* camera = nullptr;
  explicit BenchScene(int count) {
    GameObject& camObj = scene.CreateObject("Main Camera");
    camObj.transform().SetPosition({0, 4, -8});
    camObj.transform().SetEulerAngles({25, 0, 0});
    camera = &camObj.AddComponent<Camera>();
    scene.CreateObject("Light").AddComponent<Light>().gameObject().transform().SetEulerAngles({58, 30, 0});
    auto mesh = std::make_shared<Mesh>(MakeBox({0.5f, 0.5f, 0.5f}));
    std::vector<std::shared_ptr<Material>> materials;
    for (int i = 0; i < 8; ++i) {
      auto m = std::make_shared<Material>(i % 4 == 3 ? "mould" : "standard");
      if (i % 4 == 3) m->blend = BlendMode::Alpha;
      materials.push_back(m);
    }
    GameObject* group = nullptr;
    for (int i = 0; i < count; ++i) {
      if (i % 10 == 0) group = &scene.CreateObject("Group" + std::to_string(i / 10));
      GameObject& o = scene.CreateObject("Part" + std::to_string(i), group);
      o.transform().SetLocalPosition({float(i % 20) - 10.0f, 0.5f, float(i / 20) * 1.5f});
      auto& mr = o.AddComponent<MeshRenderer>(mesh, std::vector{materials[size_t(i) % materials.size()]});
      mr.castShadow = i % 5 == 0;
    }
    scene.FinishBuild();
  }
};

void BM_BuildDrawList(benchmark::State& state) {
  BenchScene bench(int(state.range(0)));
  DrawList list;
  for (auto _ : state) {
    BuildDrawList(bench.scene, *bench.camera, list);
    benchmark::DoNotOptimize(list.opaque.data());
  }
  state.counters["drawn"] = double(list.size());
}
BENCHMARK(BM_BuildDrawList)->Arg(200)->Unit(benchmark::kMicrosecond);

// One offscreen 1280 × 720 context for every GL benchmark (GL calls go to the current context).
GpuDevice* OffscreenDevice() {
  static std::unique_ptr<GpuDevice> device = [] {
    return GpuDevice::Create({.mode = GpuMode::Offscreen, .width = 1280, .height = 720}).device;
  }();
  return device.get();
}

// A 128 × 128 painted tile of a 1024 × 1024 texture: what the painting kit uploads per changed tile.
void BM_TextureUploadSubRect128(benchmark::State& state) {
  GpuDevice* dev = OffscreenDevice();
  if (!dev) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  auto tex = Texture::Create({.width = 1024, .height = 1024, .fill = {200, 200, 200, 255}});
  tex->Sync(*dev);
  Image tile(128, 128, {255, 0, 0, 255});
  int i = 0;
  for (auto _ : state) {
    tex->UpdateRect((i * 128) % 1024, ((i / 8) * 128) % 1024, tile);
    tex->Sync(*dev);
    dev->Finish();
    ++i;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 128 * 128 * 4);
}
BENCHMARK(BM_TextureUploadSubRect128)->Unit(benchmark::kMicrosecond);

// The whole 1024 × 1024 texture, as an upload without dirty tracking would send.
void BM_TextureUploadFull1024(benchmark::State& state) {
  GpuDevice* dev = OffscreenDevice();
  if (!dev) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  auto tex = Texture::Create({.width = 1024, .height = 1024, .fill = {200, 200, 200, 255}});
  tex->Sync(*dev);
  for (auto _ : state) {
    tex->EditPixels().At(0, 0).r ^= 1;
    tex->MarkAllDirty();
    tex->Sync(*dev);
    dev->Finish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_TextureUploadFull1024)->Unit(benchmark::kMicrosecond);

// One full frame of the 200-object scene (meshes, shadows, transparent parts) at 1280 × 720 on the
// software rasteriser: a figure to compare between changes, not a goal.
void BM_RenderFrame720p(benchmark::State& state) {
  GpuDevice* dev = OffscreenDevice();
  if (!dev) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  BenchScene bench(200);
  Renderer renderer(bench.scene, {.device = dev, .shaderFolder = WORKSHOP_SOURCE_DIR "/assets/shaders"});
  renderer.RenderFrame();  // compile shaders and upload meshes outside the timing
  dev->Finish();
  for (auto _ : state) {
    renderer.RenderFrame();
    dev->Finish();
  }
  state.counters["drawCalls"] = double(renderer.stats().drawCalls);
}
BENCHMARK(BM_RenderFrame720p)->Unit(benchmark::kMillisecond);

}  // namespace
