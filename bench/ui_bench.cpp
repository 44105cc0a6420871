// CPU cost of the interface's part of a frame: laying out ~100 widgets and building their quad list
// (no GL). Part of the frame's budget together with the 3D draw list.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_system.h"

namespace {

// A workshop-like screen: a few panels, a picker of 40 entries (image + raw image each), 10 labelled
// buttons, a coin counter and a hint line: 100 widgets, 12 of them text.
struct UiBenchScene {
  eng::Scene scene;
  // Declared after the scene it is built from: members are constructed in declaration order and
  // destroyed in reverse, so the interface goes before its scene.
  eng::UiSystem ui;
  UiBenchScene()
      : ui(scene, eng::UiSystemDesc{.screenSize = {1080, 1920},
                                    .fontFolder = std::string(WORKSHOP_SOURCE_DIR) + "/assets/fonts"}) {
    auto& canvasObject = scene.CreateObject("Canvas");
    auto& canvas = canvasObject.AddComponent<eng::Canvas>();
    canvas.desc.scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
    canvas.desc.matchWidthOrHeight = 0.5f;
    // Running count that sizes the filler loop below. The panel adds 1, the picker loop 40, the
    // buttons with their labels 20, which makes 61 before the filler.
    int widgets = 0;
    auto element = [&](const std::string& name, eng::GameObject& parent, eng::RectDesc rect) -> eng::GameObject& {
      auto& o = scene.CreateObject(name, &parent);
      o.AddComponent<eng::RectTransform>(rect);
      return o;
    };
    auto& panel = element("Picker", canvasObject,
                          {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0}, .sizeDelta = {-40, 600}});
    panel.AddComponent<eng::UiImage>();
    panel.AddComponent<eng::CanvasGroup>().alpha = 0.9f;
    ++widgets;
    for (int i = 0; i < 40 / 2; ++i) {
      // Five columns 200 apart, rows 140 apart, with integer division picking the row. Entry 7 is
      // column 2, row 1, so x is 20 + 400 = 420 and y is 20 + 140 = 160.
      auto& entry = element("Entry" + std::to_string(i), panel,
                            {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0},
                             .anchoredPosition = {float(20 + (i % 5) * 200), float(20 + (i / 5) * 140)},
                             .sizeDelta = {180, 120}});
      entry.AddComponent<eng::UiImage>();
      entry.AddComponent<eng::Button>();
      auto& icon = element("Icon", entry, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {-20, -20}});
      icon.AddComponent<eng::RawImage>();
      widgets += 2;
    }
    for (int i = 0; i < 10; ++i) {
      // A step of 110 leaves a gap of 10 between buttons 100 high; button 3 is offset by -20 - 330
      // = -350 from its anchor.
      auto& b = element("Button" + std::to_string(i), canvasObject,
                        {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1},
                         .anchoredPosition = {-20, float(-20 - i * 110)}, .sizeDelta = {300, 100}});
      b.AddComponent<eng::UiImage>();
      b.AddComponent<eng::Button>();
      auto& label = element("Text", b, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}});
      auto& t = label.AddComponent<eng::Text>();
      t.text = "Choice " + std::to_string(i);
      t.alignment = eng::TextAlign::MiddleCenter;
      widgets += 2;
    }
    // Tops the count up from 61 to 98 with 37 plain images, and the two text lines after it bring
    // the total to 100. Widgets added above shrink this filler only if they are counted.
    while (widgets < 98) {
      auto& deco = element("Deco" + std::to_string(widgets), canvasObject,
                           {.anchoredPosition = {float(widgets * 3), 0}, .sizeDelta = {40, 40}});
      deco.AddComponent<eng::UiImage>();
      ++widgets;
    }
    for (const char* s : {"1250", "Tap a sticker, then drag it onto the controller"}) {
      auto& o = element("Label", canvasObject, {.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1},
                                                 .anchoredPosition = {0, -300}, .sizeDelta = {-40, 200}});
      o.AddComponent<eng::Text>().text = s;
    }
    scene.FinishBuild();
    scene.Step(1.0 / 60.0);
  }
};

// The scene and the first quad list are built outside the timed loop, so an iteration measures
// just the clear and the rebuild.
void BM_UiBuildFrameQuads(benchmark::State& state) {
  UiBenchScene s;
  eng::QuadBatch batch;
  s.ui.BuildQuads(batch);  // rasterises the glyphs once
  for (auto _ : state) {
    // The batch is reused but emptied first, so the count reported after the loop is that of a
    // single frame.
    batch.Clear();
    s.ui.BuildQuads(batch);
    // Gives the compiler a use of the result, so the build cannot be dropped as dead work.
    benchmark::DoNotOptimize(batch.quads().data());
  }
  state.counters["quads"] = double(batch.quads().size());
}
BENCHMARK(BM_UiBuildFrameQuads)->Unit(benchmark::kMicrosecond);

// The Interface phase alone: layout, hit-testing the pointer and control states.
void BM_UiInterfacePhase(benchmark::State& state) {
  UiBenchScene s;
  // The pointer is fed and the frame begun once, before timing, so no new input arrives between
  // iterations.
  s.scene.input().FeedPointerMove(300, 300);
  s.scene.input().BeginFrame();
  for (auto _ : state) s.ui.ProcessEvents();
}
BENCHMARK(BM_UiInterfacePhase)->Unit(benchmark::kMicrosecond);

}  // namespace
