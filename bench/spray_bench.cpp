// The spray stage's costs in the real game (headless): one splat of the can's brush landing on the
// game's controller shell (its mesh, its 512 x 512 paint surface, the change counter that watches it
// and the mould's surface it is also aimed at), and the longest frame around a bake, when the shell's
// image goes to the stored settings as PNG and onto its material.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include "app/game_app.h"
#include "customers/character_stage.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paint_store.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "game/game_manager.h"
#include "scene/models/controllers.h"
#include "stages/clean/clean_stage.h"
#include "stages/spray/spray_hit_source.h"
#include "stages/spray/spray_stage.h"

namespace {

struct SprayGame {
  std::unique_ptr<app::GameApp> game;
  spray::SprayStage* stage = nullptr;
  eng::DecalBrush* brush = nullptr;
  glm::vec3 jet{0.0f, -1.0f, 0.0f};
  eng::Transform* shell = nullptr;
  scene::models::ShellLayout layout;

  void Seconds(double s) {
    for (int i = 0; i < int(s * 60.0 + 0.5); ++i) game->Step();
  }
};

// The workshop with an XBox customer accepted, cleaned and in the spray stage's free pass.
std::unique_ptr<SprayGame> EnterSpray() {
  auto g = std::make_unique<SprayGame>();
  app::Options o;
  o.drive = true;
  o.display = app::DisplayMode::Headless;
  o.dataDir = std::filesystem::temp_directory_path().string() + "/workshop_spray_bench_" + std::to_string(::getpid());
  std::filesystem::remove_all(o.dataDir);
  g->game = std::make_unique<app::GameApp>(o);
  eng::Scene& s = g->game->scene();
  g->game->Step();
  s.Find("Stages/0 Character")->GetComponent<customers::CharacterStage>()->SelectCharacter();
  g->Seconds(2.7);
  s.Find("Stages/1 Clean")->GetComponent<stages::CleanStage>()->CommitEnd();
  g->Seconds(1.1);
  game::GameManager::instance->SelectStage(game::kSprayStage);
  g->Seconds(0.2);
  g->stage = s.Find("Stages/4 Spray")->GetComponent<spray::SprayStage>();
  g->brush = g->stage->spray;
  g->jet = s.Find("Tools/Spray Can")->GetComponent<spray::SprayHitSource>()->direction;
  g->shell = game::GameManager::instance->GetCurrentControllerTransform();
  g->layout = scene::models::GetShellLayout(game::Controller::XBox);
  return g;
}

// One splat where the spray meets the shell's top, at points spread over it, as the hit source fires
// it: alpha-blend in the free pass (Arg 0), restore through the mould in a layer pass (Arg 1; the
// brush then also paints the mould's surface).
void BM_SpraySplatOnShell(benchmark::State& state) {
  std::unique_ptr<SprayGame> g = EnterSpray();
  eng::DecalBrush& brush = *g->brush;
  eng::PaintableTexture* paint = g->stage->currentControllPaintable;
  if (state.range(0) == 1) {
    brush.blend.mode = eng::PaintBlend::Restore;
    if (g->stage->moldPaintable) g->stage->moldPaintable->Activate();
  }
  if (!paint || !paint->active()) {
    state.SkipWithError("the shell's paint surface is not active");
    return;
  }
  std::vector<glm::vec3> points;
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 5; ++j) {
      const glm::vec2 p =
          glm::mix(g->layout.min, g->layout.max, glm::vec2(0.2f + 0.1f * float(i), 0.25f + 0.12f * float(j)));
      points.push_back(g->shell->TransformPoint({p.x, g->layout.shellTop, p.y}));
    }
  }
  eng::PaintHit hit;
  hit.normal = -glm::normalize(g->jet);
  hit.rotation = glm::quat(glm::vec3(0, 1, 0), hit.normal);
  // Two colours in turn, so every splat changes what it lands on (paint of one colour saturates).
  const glm::vec4 colours[2] = {{0.9f, 0.16f, 0.2f, 1.0f}, {0.16f, 0.56f, 0.95f, 1.0f}};
  size_t k = 0;
  int written = 0;
  const bool restore = state.range(0) == 1;
  for (auto _ : state) {
    const glm::vec4 colour = colours[(k / points.size()) % 2];
    // Restore paints the source times the surface's colour as it is when the paint lands.
    if (restore) paint->SetColor(colour);
    brush.color = colour;
    hit.point = points[k++ % points.size()];
    written = brush.Fire(hit);
    // The frame's flush, where changed tiles go to the texture, and the change counter's report.
    if (k % 2 == 0) g->game->paint().Flush();
  }
  state.counters["texels"] = written;
}
BENCHMARK(BM_SpraySplatOnShell)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The longest whole frame from the one in which the free pass is ended (the bake: the image saved
// under "tempTexture" on the kit's encoder thread, a texture made from the same pixels and put on the
// body's material) through the next half second, while the encoder finishes, the stored value lands
// and the settings are written.
void BM_LongestFrameAroundABake(benchmark::State& state) {
  std::unique_ptr<SprayGame> g = EnterSpray();
  using Clock = std::chrono::steady_clock;
  double bakeFrame = 0.0, worst = 0.0;
  int worstAt = 0;
  for (auto _ : state) {
    // A fresh free pass with some paint on the shell.
    game::GameManager::instance->SelectStage(game::kSprayStage);
    g->Seconds(0.1);
    eng::PaintHit hit;
    hit.normal = {0, 1, 0};
    for (int i = 0; i < 40; ++i) {
      const glm::vec2 p = glm::mix(g->layout.min, g->layout.max, glm::vec2(0.1f + 0.02f * float(i), 0.5f));
      hit.point = g->shell->TransformPoint({p.x, g->layout.shellTop, p.y});
      g->brush->Fire(hit);
    }
    g->game->Step();
    double longest = 0.0;
    int longestAt = 0;
    for (int f = 0; f < 30; ++f) {
      const auto t0 = Clock::now();
      if (f == 0) g->stage->ActivateSlots();
      g->game->Step();
      const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
      if (f == 0) bakeFrame = dt;
      if (dt > longest) {
        longest = dt;
        longestAt = f;
      }
      // Real frames are 16 ms apart: the encoder thread gets that time to work between them.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (longest > worst) {
      worst = longest;
      worstAt = longestAt;
    }
    state.SetIterationTime(longest);
  }
  state.counters["bakeFrameMs"] = bakeFrame * 1e3;
  state.counters["worstMs"] = worst * 1e3;
  state.counters["worstFrame"] = worstAt;  // frames after the bake's
}
BENCHMARK(BM_LongestFrameAroundABake)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
