#pragma once
// The real game, headless on a fixed frame time and driven through the automation driver, with
// handles on the sticker stage, its stamp and the current shell's paint surface. The camera stands
// where the clean stage leaves it, as it does when the player picks stickers.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/image.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paintable_texture.h"
#include "engine/physics/mesh_collider.h"
#include "engine/platform/png_codec.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "game/game_manager.h"
#include "stages/spray/spray_controller.h"
#include "stages/stickers/stamp_painter.h"
#include "stages/stickers/sticker_button.h"
#include "stages/stickers/sticker_stage.h"
#include "support/headless_game.h"

class StickersTest : public HeadlessGameTest {
 protected:
  static constexpr const char* kScreen = "UI/5 Stickers Screen";
  static constexpr const char* kDone = "UI/5 Stickers Screen/Done";
  static constexpr const char* kCancel = "UI/5 Stickers Screen/Cancel/Button";

  void SetUp() override {
    HeadlessGameTest::SetUp();
    Bind();
  }
  // Finds the stage and its stamp in the game just made.
  void Bind() {
    gm = game::GameManager::instance;
    ASSERT_NE(gm, nullptr);
    stage = Obj("Stages/5 Stickers").GetComponent<stickers::StickerStage>();
    ASSERT_NE(stage, nullptr);
    stamper = stage->stamper;
    ASSERT_NE(stamper, nullptr);
  }

  static std::string Entry(int i) {
    return std::string(kScreen) + "/Stickers/Grid/" + (i == 0 ? "Sticker" : "Sticker (" + std::to_string(i) + ")");
  }
  // Into the sticker stage with `model`, the camera at the clean stage's view; waits until every
  // sticker has its button (the catalogue decodes on a worker thread, in real time).
  void Enter(game::Controller model = game::Controller::XBox) {
    gm->SetController(model);
    game::GameManager::ChangeState(game::GameState::CleanController);  // the camera flies to the clean view
    Seconds(1.1);
    gm->SelectStage(game::kStickerStage);
    WaitForButtons();
  }
  void WaitForButtons() {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         (stage->stickers.empty() || stage->entries().size() < stage->stickers.size()) &&
         std::chrono::steady_clock::now() < until;) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(stage->stickers.empty()) << "the shipped catalogue has stickers";
    ASSERT_EQ(stage->entries().size(), stage->stickers.size());
  }
  // From spray mode to sticker mode through the done control.
  void ToStickerMode() {
    ASSERT_TRUE(stage->spray);
    ASSERT_TRUE(Press(kDone));
    ASSERT_FALSE(stage->spray);
  }
  nlohmann::json Send(const nlohmann::json& c) { return Command(c.dump()); }
  // A one-finger drag through the driver: down, `steps` moves of `by` / steps, up; a frame after each.
  void Drag(glm::vec2 from, glm::vec2 by, int steps = 8, int button = 0) {
    Send({{"cmd", "pointer"}, {"action", "down"}, {"x", from.x}, {"y", from.y}, {"button", button}});
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      const glm::vec2 p = from + by * (float(i) / float(steps));
      Send({{"cmd", "pointer"}, {"action", "move"}, {"x", p.x}, {"y", p.y}, {"button", button}});
      Frames(1);
    }
    const glm::vec2 end = from + by;
    Send({{"cmd", "pointer"}, {"action", "up"}, {"x", end.x}, {"y", end.y}, {"button", button}});
    Frames(1);
  }
  // A spray stroke with the stage's can from `from` to `to` (points on the shell, world): the finger
  // goes where the can hangs over each point.
  void Spray(glm::vec3 from, glm::vec3 to, int steps = 30) {
    auto* can = Obj("Stages/5 Stickers/Spray Can").GetComponent<spray::SprayController>();
    ASSERT_NE(can, nullptr);
    const auto start = can->FocusFor(from), end = can->FocusFor(to);
    ASSERT_TRUE(start && end);
    Drag(*start, *end - *start, steps);
  }
  void Touch(int id, const char* action, glm::vec2 p) {
    Send({{"cmd", "touch"}, {"id", id}, {"action", action}, {"x", p.x}, {"y", p.y}});
  }

  // The current shell's main texture as the driver's `texture` command writes it.
  eng::Image DumpShell() {
    const std::string out = dir_ + "/shell.png";
    const std::string path = "Controllers/" + std::string(game::ControllerName(gm->controller));
    EXPECT_TRUE(Send({{"cmd", "texture"}, {"path", path}, {"out", out}}).value("ok", false));
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    eng::PngDecodeResult png = eng::DecodePng(bytes);
    EXPECT_TRUE(png.ok) << png.error;
    return png.image;
  }

  eng::Transform& Aim() { return *stamper->paintPoint; }
  eng::PaintableTexture& ShellPaint() {
    return *gm->GetCurrentControllerTransform()->gameObject().GetComponent<eng::PaintableTexture>();
  }
  const eng::Image& Surface() { return ShellPaint().surface()->image(); }
  // The shell texel straight below a world point (x, z), or (-1, -1) when the ray misses the shell.
  glm::ivec2 TexelBelow(glm::vec3 p) {
    const auto hit = eng::Physics::Raycast(scene(), {p.x, p.y + 2.0f, p.z}, {0, -1, 0});
    if (!hit || hit->gameObject != &gm->GetCurrentControllerTransform()->gameObject()) return {-1, -1};
    const eng::Image& img = Surface();
    return {int(hit->textureCoord.x * float(img.width)), int(hit->textureCoord.y * float(img.height))};
  }
  // Texels that differ between two pictures of the same size, and their centre.
  struct Diff {
    int count = 0;
    glm::vec2 centre{0.0f};
  };
  static Diff Compare(const eng::Image& a, const eng::Image& b) {
    Diff d;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        if (a.At(x, y) == b.At(x, y)) continue;
        ++d.count;
        d.centre += glm::vec2(float(x), float(y));
      }
    }
    if (d.count) d.centre /= float(d.count);
    return d;
  }

  // The surface has gained `picture` since `before`, centred on the shell below `place`.
  void ExpectStamped(const eng::Image& before, glm::vec3 place, const eng::Texture& picture) {
    const Diff d = Compare(before, Surface());
    EXPECT_GT(d.count, 500);
    const glm::ivec2 texel = TexelBelow(place);
    ASSERT_NE(texel.x, -1) << "the place is not over the shell";
    EXPECT_LT(glm::length(d.centre - glm::vec2(texel)), 6.0f);
    const eng::Image& img = *picture.cpu();
    const eng::Rgba8 want = img.At(img.width / 2, img.height / 2), got = Surface().At(texel.x, texel.y);
    EXPECT_TRUE(std::abs(got.r - want.r) <= 16 && std::abs(got.g - want.g) <= 16 && std::abs(got.b - want.b) <= 16)
        << "the picture's middle is there";
  }

  game::GameManager* gm = nullptr;
  stickers::StickerStage* stage = nullptr;
  stickers::StampPainter* stamper = nullptr;
};
