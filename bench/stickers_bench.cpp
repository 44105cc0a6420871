// The sticker stamp's frame on the game's own shell: the ray straight down from the aim point, then
// the sticker shown there as a preview and taken back at the end of the frame, as every frame of the
// sticker stage does.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/physics/physics_world.h"
#include "engine/render/texture.h"
#include "scene/model_objects.h"
#include "scene/models/controllers.h"
#include "stages/clean/build/dirt_texture.h"
#include "stages/stickers/build/sticker_art.h"
#include "stages/stickers/stamp_painter.h"

namespace {

struct StampScene {
  eng::PhysicsWorld physics;
  eng::Scene scene;
  eng::PaintWorld paint{scene, {.encoderThread = false}};
  stickers::StampPainter* stamper = nullptr;

  // The shell as the workshop builds it, with the stamp's aim point above the middle of its top and
  // a sticker a quarter of the shell wide, turned as a player might leave it.
  StampScene() {
    scene.SetService(&physics);
    const auto model = game::Controller::XBox;
    const scene::models::ModelMesh mesh = scene::models::BuildShell(model);
    eng::GameObject& shell = scene::AddModel(scene, "Shell", nullptr, mesh, {.collider = true});
    auto& paintable = shell.AddComponent<eng::PaintableTexture>();
    paintable.SetSlot({0, "_MainTex"});
    paintable.SetSourceTexture(scene::DirtTexture(model));
    paintable.activateOnStart = true;

    const scene::models::ShellLayout layout = scene::models::GetShellLayout(model);
    const glm::vec2 middle = 0.5f * (layout.min + layout.max);
    const float shellWidth = layout.max.x - layout.min.x;
    eng::GameObject& stamp = scene.CreateObject("Stamp");
    eng::GameObject& aim = scene.CreateObject("Aim Point", &stamp);
    stamp.transform().SetPosition({middle.x, layout.shellTop + 0.5f, middle.y});
    auto& decal = stamp.AddComponent<eng::DecalBrush>();
    decal.texture = scene::WorkshopBadgeTexture(256);
    decal.scale = glm::vec3(shellWidth * 0.25f, shellWidth * 0.25f, shellWidth * 0.25f * 0.2f);
    decal.targets = {&paintable};
    stamper = &stamp.AddComponent<stickers::StampPainter>();
    stamper->decal = &decal;
    stamper->paintPoint = &aim.transform();
    stamper->rot = {0.0f, 120.0f, 0.0f};
    scene.FinishBuild();
    scene.Step(1.0 / 60.0);  // activates the paint surface
  }
};

void BM_StickerStampStepPreviewOnShell(benchmark::State& state) {
  static StampScene s;
  for (auto _ : state) {
    s.stamper->StampStep();
    s.paint.EndFrame();  // the preview is taken back, as at the end of every frame
  }
}
BENCHMARK(BM_StickerStampStepPreviewOnShell)->Unit(benchmark::kMicrosecond);

}  // namespace
