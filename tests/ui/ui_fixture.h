#pragma once
// Headless interface fixture: a scene with an interface system on a chosen screen, a canvas, and
// helpers to build elements and to press the pointer through the real input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_system.h"

inline eng::UiSystemDesc TestUiDesc(glm::ivec2 screen = {1280, 720}) {
  eng::UiSystemDesc d;
  d.screenSize = screen;
  d.fontFolder = std::string(WORKSHOP_SOURCE_DIR) + "/assets/fonts";
  return d;
}

class UiTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;

  eng::Scene scene;
  eng::UiSystem ui{scene, TestUiDesc()};
  eng::GameObject& canvasObject = scene.CreateObject("Canvas");
  eng::Canvas& canvas = canvasObject.AddComponent<eng::Canvas>();

  // An element with a rect under `parent` (the canvas by default).
  eng::GameObject& Element(const std::string& name, const eng::RectDesc& rect, eng::GameObject* parent = nullptr) {
    eng::GameObject& o = scene.CreateObject(name, parent ? parent : &canvasObject);
    o.AddComponent<eng::RectTransform>(rect);
    return o;
  }
  // A button with an image face at `pos` (bottom-left corner, pixels on a scale-1 canvas), `size`.
  eng::Button& MakeButton(const std::string& name, glm::vec2 pos, glm::vec2 size, int* clicks,
                          eng::GameObject* parent = nullptr) {
    eng::GameObject& o = Element(name, Corner(pos, size), parent);
    o.AddComponent<eng::UiImage>();
    auto& b = o.AddComponent<eng::Button>();
    if (clicks) b.onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Rect anchored at the parent's bottom-left corner, pivot bottom-left.
  static eng::RectDesc Corner(glm::vec2 pos, glm::vec2 size) {
    return eng::RectDesc{.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .anchoredPosition = pos,
                         .sizeDelta = size};
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(kDt);
  }
  void PointerDown(glm::vec2 p) {
    scene.input().FeedPointerMove(p.x, p.y);
    scene.input().FeedMouseButton(0, true);
    Frames(1);
  }
  void PointerUp(glm::vec2 p) {
    scene.input().FeedPointerMove(p.x, p.y);
    scene.input().FeedMouseButton(0, false);
    Frames(1);
  }
  void Tap(glm::vec2 p) {
    PointerDown(p);
    PointerUp(p);
  }
  std::vector<eng::Quad2D> Quads() {
    eng::QuadBatch batch;
    ui.BuildQuads(batch);
    return batch.quads();
  }
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    eng::SetLogSink([this](eng::LogLevel l, const char* tag, const std::string& m) {
      if (l >= eng::LogLevel::Warn) lines.push_back(std::string(tag) + ": " + m);
    });
  }
  ~LogCapture() { eng::SetLogSink({}); }
  bool Contains(const std::string& part) const {
    for (const auto& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};
