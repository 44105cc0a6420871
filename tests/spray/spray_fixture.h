#pragma once
// The real game, headless on a fixed frame time, driven through the automation driver: a customer is
// accepted, cleaned and sent to the spray stage through the selector, and the can is steered by
// pointer commands, which take effect in the next frame as a player's finger would.
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "customers/character_stage.h"
#include "engine/core/game_object.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_store.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/platform/png_codec.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "game/game_manager.h"
#include "scene/models/controllers.h"
#include "stages/clean/clean_stage.h"
#include "stages/spray/spray_controller.h"
#include "stages/spray/spray_stage.h"
#include "support/headless_game.h"

class SprayTest : public HeadlessGameTest {
 protected:
  static constexpr const char* kScreen = "UI/4 Spray Screen/";
  static constexpr size_t kStencilsPerModel = 5;  // the shipped catalogue's

  void SetUp() override {
    HeadlessGameTest::SetUp();
    Frames(1);
    Bind();
  }
  void TearDown() override {
    eng::SetLogSink({});
    HeadlessGameTest::TearDown();
  }
  void Bind() {
    gm = game::GameManager::instance;
    ASSERT_NE(gm, nullptr);
    stage = Obj("Stages/4 Spray").GetComponent<spray::SprayStage>();
    can = Obj("Tools/Spray Can").GetComponent<spray::SprayController>();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(can, nullptr);
  }
  // Starts the game again on another fixed frame time, in a fresh settings folder.
  void Restart(double frameTime) {
    driver_.reset();
    game_.reset();
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_;
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    o.frameTime = frameTime;
    game_ = std::make_unique<app::GameApp>(o);
    ASSERT_TRUE(game_->ok()) << game_->error();
    driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), frameTime, app::MakeDriverHooks(*game_));
    frameTime_ = frameTime;
    PastTheFirstStart();
    Frames(1);
    Bind();
  }

  double Now() { return scene().time().time; }
  void Wait(double s) { Frames(int(s / frameTime_ + 0.5)); }
  void Key(const char* key) { Command(std::string(R"({"cmd":"key","action":"tap","key":")") + key + "\"}"); }
  void Pointer(const char* action, glm::vec2 at) {
    const nlohmann::json cmd = {{"cmd", "pointer"}, {"action", action}, {"x", at.x}, {"y", at.y}};
    EXPECT_TRUE(Command(cmd.dump()).value("ok", false));
  }
  void Colour(int i) { ASSERT_TRUE(Press(std::string(kScreen) + "Colours/Colour " + std::to_string(i))); }
  void PressDone() { ASSERT_TRUE(Press(std::string(kScreen) + "Done Button/Done")); }

  // Accepts a customer who brings `model`, waits out the clean stage's opening motion, completes the
  // cleaning (with all the dirt off first when `scrape` is set) and picks the spray decoration.
  void EnterSpray(game::Controller model = game::Controller::XBox, bool scrape = false) {
    auto* character = Obj("Stages/0 Character").GetComponent<customers::CharacterStage>();
    character->queuedControllers[size_t(character->currentQueuePosition)] = model;
    ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
    Wait(2.7);
    auto* clean = Obj("Stages/1 Clean").GetComponent<stages::CleanStage>();
    ASSERT_TRUE(clean->canEnd);
    if (scrape) ScrapeShellClean();
    clean->CommitEnd();
    Wait(1.1);
    ASSERT_TRUE(Press("UI/Stage Selector/Card/Spray"));
    ASSERT_EQ(gm->currentStageIndex(), game::kSprayStage);
    Frames(2);
  }
  // The first of the current model's stencils with `layers` layers (the picker must be filled).
  int StencilWithLayers(size_t layers) {
    const StencilList& list = *stage->CurrentStencils();
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->decals.size() == layers) return int(i);
    }
    ADD_FAILURE() << "no stencil of " << layers << " layers";
    return 0;
  }
  // Waits until the current model's stencil buttons are all made.
  // The catalogue decodes on a worker thread in real time, which the fixed-step loop would outrun, so
  // each frame waits a little.
  void WaitForPicker() {
    for (int i = 0; i < 3000; ++i) {
      const StencilList* list = stage->CurrentStencils();
      if (list && list->size() == kStencilsPerModel && stage->buttons().size() == list->size()) return;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FAIL() << "the stencil picker never filled";
  }
  // Where the current model's stencil buttons are made, and button i.
  std::string PickerGrid() {
    return std::string(kScreen) + "Stencils " + game::ControllerName(gm->controller) + "/Grid";
  }
  std::string StencilPath(int i) {
    return PickerGrid() + (i == 0 ? std::string("/Stencil") : "/Stencil (" + std::to_string(i) + ")");
  }
  // Chooses stencil i on the picker and waits until its first layer is set up and the mould lies still.
  void ChooseStencil(int i) {
    WaitForPicker();
    ASSERT_TRUE(Press(StencilPath(i)));
    WaitForPass();
  }
  void WaitForPass() {
    for (int k = 0; k < 600 && !stage->passOpen(); ++k) Frames(1);
    ASSERT_TRUE(stage->passOpen());
  }

  // --- the shell and where things land on it ---
  eng::GameObject& Shell() { return gm->GetCurrentControllerTransform()->gameObject(); }
  eng::MeshRenderer& ShellRenderer() { return *Shell().GetComponent<eng::MeshRenderer>(); }
  eng::PaintableTexture& ShellPaint() { return *Shell().GetComponent<eng::PaintableTexture>(); }
  eng::Image Surface() { return ShellPaint().surface()->CommittedImage(); }
  // The current model's shell layout (worked out from the model's outline, so kept once made).
  const scene::models::ShellLayout& Layout() {
    std::optional<scene::models::ShellLayout>& l = layouts_[int(gm->controller)];
    if (!l) l = scene::models::GetShellLayout(gm->controller);
    return *l;
  }
  // A point of the shell's footprint (its own x, z) in the world, at the mould's height.
  glm::vec3 OnShell(glm::vec2 local) {
    return Shell().transform().TransformPoint({local.x, Layout().shellTop, local.y});
  }
  // The footprint point (own x, z) a texel of the top region shows; none for texels outside it.
  std::optional<glm::vec2> TexelOnTop(const eng::Image& img, int x, int y) {
    const scene::models::PlanarMap& map = Layout().topMap;
    const glm::vec2 uv{(float(x) + 0.5f) / float(img.width), (float(y) + 0.5f) / float(img.height)};
    if (uv.y < 0.25f) return std::nullopt;
    return map.origin + (uv - map.offset) / map.scale;
  }

  // Sprays along footprint points (own x, z): the finger goes down on the first and rests there for
  // `hold` seconds (at least the frame it lands in), then moves to each next point, one a frame.
  void SprayAlong(const std::vector<glm::vec2>& points, double hold = 0.0) {
    ASSERT_FALSE(points.empty());
    const auto focus = [&](glm::vec2 p) {
      std::optional<glm::vec2> at = can->FocusFor(OnShell(p));
      EXPECT_TRUE(at.has_value());
      return at.value_or(glm::vec2(640, 360));
    };
    Pointer("move", focus(points[0]));
    Frames(1);
    Pointer("down", focus(points[0]));
    Frames(std::max(1, int(hold / frameTime_ + 0.5)));
    for (size_t i = 1; i < points.size(); ++i) {
      Pointer("move", focus(points[i]));
      Frames(1);
    }
    Pointer("up", focus(points.back()));
    Frames(1);
  }
  // A straight stroke from a to b (footprint units) in `seconds` of game time, one point a frame.
  std::vector<glm::vec2> Stroke(glm::vec2 a, glm::vec2 b, double seconds) {
    const int n = std::max(1, int(seconds / frameTime_ + 0.5));
    std::vector<glm::vec2> out;
    for (int i = 0; i <= n; ++i) out.push_back(a + (b - a) * (float(i) / float(n)));
    return out;
  }
  // Rows covering the footprint between the fractions a and b of its depth (own z), each `steps`
  // moves long.
  std::vector<glm::vec2> Rows(int count, float a, float b, int steps = 40) {
    const glm::vec2 lo = Layout().min, hi = Layout().max;
    std::vector<glm::vec2> out;
    for (int r = 0; r < count; ++r) {
      const float z = lo.y + (hi.y - lo.y) * (a + (b - a) * (float(r) + 0.5f) / float(count));
      for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        out.push_back({r % 2 ? hi.x - (hi.x - lo.x) * t : lo.x + (hi.x - lo.x) * t, z});
      }
    }
    return out;
  }
  // The free pass's palette covers the screen's bottom edge, where the finger goes to spray the near
  // edge of the shell: a drag that starts on the palette is the palette's, so the strokes start on
  // the middle of the shell, as a player's would.
  std::vector<glm::vec2> FromMiddle(std::vector<glm::vec2> points) {
    points.insert(points.begin(), 0.5f * (Layout().min + Layout().max));
    return points;
  }
  // A leftward pointer drag of `pixels` in `steps` moves.
  void DragLeft(float pixels, int steps, glm::vec2 from = {900, 420}) {
    Pointer("move", from);
    Frames(1);
    Pointer("down", from);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      Pointer("move", from - glm::vec2(pixels * float(i) / float(steps), 0));
      Frames(1);
    }
    Pointer("up", from - glm::vec2(pixels, 0));
    Frames(1);
  }
  // The mould point's X angle as a signed number of degrees.
  float PeelAngle() {
    const float x = stage->startMoldPoint->eulerAngles().x;
    return x > 180.0f ? x - 360.0f : x;
  }

  // A texture of an object's renderer as the driver dumps it (slot, property).
  eng::Image Dump(const std::string& path, int slot, const std::string& property = "_MainTex") {
    const std::string out = dir_ + "/dump.png";
    const nlohmann::json cmd = {
        {"cmd", "texture"}, {"path", path}, {"slot", slot}, {"property", property}, {"out", out}};
    const nlohmann::json answer = Command(cmd.dump());
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    std::ifstream f(out, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    eng::PngDecodeResult png = eng::DecodePng(bytes);
    EXPECT_TRUE(png.ok) << png.error;
    return png.image;
  }

  game::GameManager* gm = nullptr;
  spray::SprayStage* stage = nullptr;
  spray::SprayController* can = nullptr;
  double frameTime_ = kDt;
  std::optional<scene::models::ShellLayout> layouts_[game::kControllerCount];
};
