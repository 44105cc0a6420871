// Painting kit: brush stamps on a 1024x1024 surface with the change counter kept up to date, decal
// stamps and previews, and the PNG/Base64 round trip of a baked texture. Each fast path is measured
// beside the naive path in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "engine/paint/brushes.h"
#include "engine/paint/change_tally.h"
#include "engine/paint/paint_store.h"
#include "engine/platform/crypto.h"
#include "engine/platform/png_codec.h"
#include "engine/platform/settings.h"
#include "scene/models/controllers.h"

namespace {

using namespace eng;
constexpr int kSize = 1024;

std::shared_ptr<MeshData> UnitQuad() {
  auto m = std::make_shared<MeshData>();
  m->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
  m->normals.assign(4, glm::vec3(0, 1, 0));
  m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->indices = {0, 2, 1, 0, 3, 2};
  return m;
}

// A texture with gradients, stripes and grain, like a dirty shell: compresses as real art does.
Image DirtyTexture(int w, int h) {
  Image img(w, h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 28);
      img.At(x, y) = Rgba8{uint8_t(120 + 60 * std::sin(x * 0.013) + grain), uint8_t(100 + 50 * std::cos(y * 0.021) + grain),
                           uint8_t(((x / 32 + y / 32) & 1) ? 90 + grain : 60 + grain), 255};
    }
  }
  return img;
}

struct Fixture {
  std::shared_ptr<MeshData> mesh = UnitQuad();
  std::shared_ptr<const TexelMap> map = TexelMap::Build(*mesh, {.width = kSize, .height = kSize});
  std::shared_ptr<const Image> source = std::make_shared<const Image>(DirtyTexture(kSize, kSize));
  PaintSurface surface{{.source = source}};
  ChangeTally counter{surface.image(), 10, map.get()};
  glm::mat4 placement = glm::translate(glm::rotate(glm::mat4(1.0f), 0.6f, glm::vec3(0, 1, 0)), glm::vec3(3, 1, 2));
  PaintTarget target() { return PaintTarget{&surface, map.get(), placement}; }
  glm::vec3 World(glm::vec3 local) const { return glm::vec3(placement * glm::vec4(local, 1.0f)); }
};

Fixture& Shared() {
  static Fixture f;  // built once: a 1024x1024 map takes longer than the stamps it serves
  return f;
}

// Radius of a sphere whose disc covers `share` of the unit quad.
float RadiusFor(double share) { return float(std::sqrt(share / 3.14159265358979)); }

void SphereStampWithCount(benchmark::State& state, double share) {
  Fixture& f = Shared();
  const float r = RadiusFor(share);
  const SphereStamp brushes[2] = {{.radius = r, .color = {1, 0, 0, 1}, .blend = {PaintBlend::Replace}},
                                  {.radius = r, .color = {0, 0, 1, 1}, .blend = {PaintBlend::Replace}}};
  int i = 0, written = 0;
  for (auto _ : state) {
    // Alternate colours so every covered texel really changes each stamp (the worst case).
    written = PaintSphere(f.target(), brushes[i++ & 1], f.World({0.1f, 0, -0.05f}));
    f.counter.Update(f.surface.image(), f.surface.lastStampRuns());
    benchmark::DoNotOptimize(f.counter.UnchangedPercent());
  }
  state.counters["texels"] = written;
}

void BM_SphereStamp1PercentWithCount(benchmark::State& s) { SphereStampWithCount(s, 0.01); }
void BM_SphereStamp5PercentWithCount(benchmark::State& s) { SphereStampWithCount(s, 0.05); }
BENCHMARK(BM_SphereStamp1PercentWithCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereStamp5PercentWithCount)->Unit(benchmark::kMicrosecond);

// The naive path: test every texel of the map, then recount the whole image.
void BM_SphereStamp1PercentNaiveFullScan(benchmark::State& state) {
  Fixture& f = Shared();
  const float r = RadiusFor(0.01);
  const glm::vec3 c = f.World({0.1f, 0, -0.05f});
  uint8_t tone = 0;
  for (auto _ : state) {
    tone ^= 255;
    Image& img = const_cast<Image&>(f.surface.image());
    for (const TexelPoint& p : f.map->points()) {
      const glm::vec3 w = glm::vec3(f.placement * glm::vec4(p.position, 1.0f));
      if (glm::length(w - c) <= r) img.At(p.x, p.y) = Rgba8{tone, 0, uint8_t(255 - tone), 255};
    }
    f.counter.Recount(img);
    benchmark::DoNotOptimize(f.counter.UnchangedPercent());
  }
}
BENCHMARK(BM_SphereStamp1PercentNaiveFullScan)->Unit(benchmark::kMicrosecond);

std::shared_ptr<const Image> Sticker() {
  auto img = std::make_shared<Image>(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      img->At(x, y) = Rgba8{uint8_t(x), uint8_t(y), 128, uint8_t((x - 128) * (x - 128) + (y - 128) * (y - 128) < 120 * 120 ? 255 : 0)};
  return img;
}

// A decal box of 0.25 x 0.25 units covers 256 x 256 texels of the 1024 texture.
void BM_DecalStamp256(benchmark::State& state) {
  Fixture& f = Shared();
  DecalStamp decals[2] = {{.texture = Sticker(), .color = {1, 1, 1, 1}, .scale = {0.25f, 0.25f, 0.1f}},
                          {.texture = Sticker(), .color = {0.2f, 1, 0.5f, 1}, .scale = {0.25f, 0.25f, 0.1f}}};
  const glm::vec3 up = glm::vec3(f.placement * glm::vec4(0, 1, 0, 0));
  int i = 0, written = 0;
  for (auto _ : state) {
    written = PaintDecal(f.target(), decals[i++ & 1], f.World({-0.2f, 0, 0.2f}), up, glm::quat(1, 0, 0, 0));
    f.counter.Update(f.surface.image(), f.surface.lastStampRuns());
  }
  state.counters["texels"] = written;
}
BENCHMARK(BM_DecalStamp256)->Unit(benchmark::kMicrosecond);

// The same stamp turned about the normal: the decal is read along its rows, diagonally, or down its
// columns, which costs the most cache lines per texel painted.
void BM_DecalStamp256Turned(benchmark::State& state) {
  Fixture& f = Shared();
  const auto sticker = Sticker();
  const DecalStamp decal{.texture = sticker, .color = {1, 1, 1, 1}, .scale = {0.25f, 0.25f, 0.1f}, .angle = float(state.range(0))};
  const glm::vec3 up = glm::vec3(f.placement * glm::vec4(0, 1, 0, 0));
  int written = 0;
  for (auto _ : state) {
    written = PaintDecal(f.target(), decal, f.World({-0.2f, 0, 0.2f}), up, glm::quat(1, 0, 0, 0));
    f.counter.Update(f.surface.image(), f.surface.lastStampRuns());
  }
  state.counters["texels"] = written;
}
// The quad is turned 0.6 rad (34.4 degrees) in the world: -34 lines the decal up with the texture's
// rows, 56 with its columns.
BENCHMARK(BM_DecalStamp256Turned)->Arg(-34)->Arg(11)->Arg(56)->Arg(146)->Unit(benchmark::kMicrosecond);

// A sticker on the game's own controller shell (its mesh and its 512 x 512 paint surface), pressed
// from above onto the middle of the top at a turned angle, previewed as the sticker stage does every
// frame: the shell's curved, many-triangle surface gives far shorter runs than the flat quad. Arg:
// the sticker's width in texels of the surface.
void BM_DecalPreviewOnShell(benchmark::State& state) {
  namespace m = scene::models;
  static const m::ModelMesh shell = m::BuildShell(game::Controller(0));
  static const auto map = TexelMap::Build(shell.mesh, {.width = 512, .height = 512, .subMesh = 0});
  static PaintSurface surface{{.source = std::make_shared<const Image>(DirtyTexture(512, 512))}};
  const m::ShellLayout layout = m::GetShellLayout(game::Controller(0));
  const float texelsPerUnit = 512.0f * layout.topMap.scale.x;
  const float width = float(state.range(0)) / texelsPerUnit;
  const DecalStamp decal{.texture = Sticker(), .color = {1, 0.3f, 0.3f, 1}, .scale = {width, width, 0.2f}, .angle = 30};
  const glm::vec2 middle = 0.5f * (layout.min + layout.max);
  const glm::vec3 at(middle.x, layout.shellTop, middle.y);
  const PaintTarget target{&surface, map.get(), glm::mat4(1.0f)};
  int written = 0;
  for (auto _ : state) {
    written = PaintDecal(target, decal, at, {0, 1, 0}, glm::quat(1, 0, 0, 0), StampMode::Preview);
    surface.RevertPreview();
  }
  state.counters["texels"] = written;
}
BENCHMARK(BM_DecalPreviewOnShell)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

// The naive path: test every texel of the map against the box, sample the decal texel by texel, then
// recount the whole image.
void BM_DecalStamp256NaiveFullScan(benchmark::State& state) {
  Fixture& f = Shared();
  const auto sticker = Sticker();
  const glm::mat4 worldToLocal = glm::inverse(f.placement);
  const glm::vec3 centre = glm::vec3(worldToLocal * glm::vec4(f.World({-0.2f, 0, 0.2f}), 1.0f));
  uint8_t tone = 0;
  for (auto _ : state) {
    tone ^= 255;
    Image& img = const_cast<Image&>(f.surface.image());
    for (const TexelPoint& p : f.map->points()) {
      const glm::vec3 w = glm::vec3(f.placement * glm::vec4(p.position, 1.0f));
      const glm::vec3 l = glm::vec3(worldToLocal * glm::vec4(w, 1.0f)) - centre;
      if (std::fabs(l.x) > 0.125f || std::fabs(l.z) > 0.125f || std::fabs(l.y) > 0.05f) continue;
      const Rgba8 c = sticker->At(std::min(255, int((l.x + 0.125f) * 1024.0f)), std::min(255, int((l.z + 0.125f) * 1024.0f)));
      if (c.a) img.At(p.x, p.y) = Rgba8{uint8_t(c.r ^ tone), c.g, c.b, 255};
    }
    f.counter.Recount(img);
    benchmark::DoNotOptimize(f.counter.UnchangedPercent());
  }
}
BENCHMARK(BM_DecalStamp256NaiveFullScan)->Unit(benchmark::kMicrosecond);

// A preview shown for one frame: stamp, then put the texels back.
void BM_DecalPreview256(benchmark::State& state) {
  Fixture& f = Shared();
  const DecalStamp decal{.texture = Sticker(), .color = {1, 0.3f, 0.3f, 1}, .scale = {0.25f, 0.25f, 0.1f}, .angle = 30};
  const glm::vec3 up = glm::vec3(f.placement * glm::vec4(0, 1, 0, 0));
  for (auto _ : state) {
    PaintDecal(f.target(), decal, f.World({0.2f, 0, 0.2f}), up, glm::quat(1, 0, 0, 0), StampMode::Preview);
    f.surface.RevertPreview();
  }
}
BENCHMARK(BM_DecalPreview256)->Unit(benchmark::kMicrosecond);

// Naive preview: copy the whole surface, stamp, copy it back.
void BM_DecalPreview256NaiveCopy(benchmark::State& state) {
  Fixture& f = Shared();
  const DecalStamp decal{.texture = Sticker(), .color = {1, 0.3f, 0.3f, 1}, .scale = {0.25f, 0.25f, 0.1f}, .angle = 30};
  const glm::vec3 up = glm::vec3(f.placement * glm::vec4(0, 1, 0, 0));
  for (auto _ : state) {
    Image saved = f.surface.image();
    PaintDecal(f.target(), decal, f.World({0.2f, 0, 0.2f}), up, glm::quat(1, 0, 0, 0));
    const_cast<Image&>(f.surface.image()) = std::move(saved);
  }
}
BENCHMARK(BM_DecalPreview256NaiveCopy)->Unit(benchmark::kMicrosecond);

// Encode, Base64 both ways, decode: what a bake and its read-back cost in total.
void PngRoundTrip(benchmark::State& state, PngEncodeOptions options) {
  const Image img = DirtyTexture(kSize, kSize);
  size_t bytes = 0;
  for (auto _ : state) {
    const PngEncodeResult enc = EncodePng(img, options);
    const std::string text = Base64Encode(std::string_view(reinterpret_cast<const char*>(enc.bytes.data()), enc.bytes.size()));
    const auto back = Base64Decode(text);
    const PngDecodeResult dec = DecodePng(reinterpret_cast<const uint8_t*>(back->data()), back->size());
    benchmark::DoNotOptimize(dec.image.pixels.data());
    bytes = enc.bytes.size();
  }
  state.counters["png_bytes"] = double(bytes);
}
void BM_PngRoundTrip1024Level1Up(benchmark::State& s) { PngRoundTrip(s, {}); }
void BM_PngRoundTrip1024LibpngDefault(benchmark::State& s) { PngRoundTrip(s, {.level = -1, .upFilter = false}); }
BENCHMARK(BM_PngRoundTrip1024Level1Up)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngRoundTrip1024LibpngDefault)->Unit(benchmark::kMillisecond);

void BM_PngEncodeOnly1024Level1Up(benchmark::State& state) {
  const Image img = DirtyTexture(kSize, kSize);
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(img).bytes.data());
}
BENCHMARK(BM_PngEncodeOnly1024Level1Up)->Unit(benchmark::kMillisecond);

// What the main loop stalls for when a 1024 surface is saved and loaded straight back (the spray
// stage's bake): the encoder thread does the PNG work; the load is served from the pending save.
void BM_BakeSaveLoadMainLoopStall1024(benchmark::State& state) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings);
  const Image img = DirtyTexture(kSize, kSize);
  for (auto _ : state) {
    store.Save("tempTexture", img);
    const StoredImageResult r = store.Load("tempTexture");
    benchmark::DoNotOptimize(r.image.pixels.data());
    state.PauseTiming();
    store.FinishAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BakeSaveLoadMainLoopStall1024)->Unit(benchmark::kMillisecond);

// The same bake done inline on the main loop (no encoder thread).
void BM_BakeSaveLoadInline1024(benchmark::State& state) {
  auto settings = Settings::InMemory();
  PaintStore store(*settings, {.encoderThread = false});
  const Image img = DirtyTexture(kSize, kSize);
  for (auto _ : state) {
    store.Save("tempTexture", img);
    PaintStore reader(*settings, {.encoderThread = false});  // a fresh reader must decode
    benchmark::DoNotOptimize(reader.Load("tempTexture").image.pixels.data());
  }
}
BENCHMARK(BM_BakeSaveLoadInline1024)->Unit(benchmark::kMillisecond);

}  // namespace
