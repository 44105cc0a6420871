// Every screen fits every screen shape, from a tall portrait phone to an ultra-wide monitor: each shown
// element lies inside the screen and no two controls overlap.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace {

struct Shape {
  const char* name;
  int width, height;
};

// 9:21 and 9:16 phones upright, the phone the issue was seen on, tablets both ways, desktop, ultra-wide.
const Shape kShapes[] = {
    {"9:21 portrait", 360, 840},    {"450x720 portrait", 450, 720}, {"9:16 portrait", 720, 1280},
    {"3:4 portrait", 768, 1024},    {"4:3 landscape", 1024, 768},   {"16:9 landscape", 1280, 720},
    {"21:9 landscape", 2520, 1080},
};

struct Placed {
  std::string path;
  eng::UiRect rect;
};

bool Overlap(const eng::UiRect& a, const eng::UiRect& b) {
  constexpr float kSlack = 0.5f;  // touching edges are fine
  return a.min.x < b.max.x - kSlack && b.min.x < a.max.x - kSlack && a.min.y < b.max.y - kSlack &&
         b.min.y < a.max.y - kSlack;
}

std::string Str(const eng::UiRect& r) {
  std::ostringstream s;
  s << "(" << r.min.x << "," << r.min.y << ")-(" << r.max.x << "," << r.max.y << ")";
  return s.str();
}

// Shown controls at or below `o`, in the order they are laid out.
void Controls(eng::GameObject& o, eng::UiSystem& ui, std::vector<Placed>& out) {
  if (!o.activeSelf()) return;
  if (o.GetComponent<eng::Selectable>()) {
    if (auto r = ui.ScreenRect(o)) out.push_back({o.Path(), *r});
  }
  for (eng::GameObject* k : o.children()) Controls(*k, ui, out);
}

class LayoutTest : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "layout_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam().width) +
           "x" + std::to_string(GetParam().height);
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_;
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    o.width = GetParam().width;
    o.height = GetParam().height;
    game_ = std::make_unique<app::GameApp>(o);
    for (int i = 0; i < 30; ++i) game_->Step();  // the button sets and the first content arrive
  }
  void TearDown() override {
    game_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::unique_ptr<app::GameApp> game_;
};

TEST_P(LayoutTest, EveryScreenFitsAndNoTwoControlsOverlap) {
  const Shape shape = GetParam();
  eng::Scene& scene = game_->scene();
  eng::UiSystem& ui = game_->ui();
  eng::GameObject* root = scene.Find("UI");
  ASSERT_NE(root, nullptr);
  eng::GameObject* hud = scene.Find("UI/HUD");
  ASSERT_NE(hud, nullptr);
  const std::vector<eng::GameObject*> screens = root->children();
  const eng::UiRect screenRect{{0.0f, 0.0f}, {float(shape.width), float(shape.height)}};
  auto inside = [&](const eng::UiRect& r) {
    constexpr float kSlack = 0.5f;
    return r.min.x >= -kSlack && r.min.y >= -kSlack && r.max.x <= screenRect.max.x + kSlack &&
           r.max.y <= screenRect.max.y + kSlack;
  };

  for (eng::GameObject* shown : screens) {
    if (shown == hud) continue;
    SCOPED_TRACE(std::string(shape.name) + ", screen '" + shown->name() + "'");
    // Elements fit themselves to the screen in the frame; cards that slide or pop in take their
    // place within 0.6 s.
    for (int frame = 0; frame < 36; ++frame) {
      for (eng::GameObject* s : screens) s->SetActive(s == shown || s == hud);
      game_->Step();
    }
    for (eng::GameObject* s : screens) s->SetActive(s == shown || s == hud);
    ui.Layout();

    // Every element laid out directly on the screen (panels, bars, labels, buttons) and on the HUD.
    for (eng::GameObject* canvas : {shown, hud}) {
      for (eng::GameObject* e : canvas->children()) {
        // The finger marker goes wherever the finger's movement takes it, off the screen's edge too.
        if (!e->activeSelf() || e->name() == "Marker") continue;
        std::optional<eng::UiRect> r = ui.ScreenRect(*e);
        if (!r) continue;
        EXPECT_TRUE(inside(*r)) << e->Path() << " at " << Str(*r) << " leaves the " << shape.width << "x"
                                << shape.height << " screen";
        EXPECT_GT(r->size().x, 0.0f) << e->Path();
      }
    }
    // No control covers another, the HUD's included, and the screen's banner leaves the HUD's clear.
    std::vector<Placed> hudControls;
    Controls(*hud, ui, hudControls);
    if (eng::GameObject* banner = shown->FindChild("Banner"); banner && banner->activeSelf()) {
      if (std::optional<eng::UiRect> r = ui.ScreenRect(*banner)) {
        for (const Placed& h : hudControls)
          EXPECT_FALSE(Overlap(*r, h.rect))
              << banner->Path() << " " << Str(*r) << " covers " << h.path << " " << Str(h.rect);
      }
    }
    std::vector<Placed> controls;
    Controls(*shown, ui, controls);
    Controls(*hud, ui, controls);
    for (size_t a = 0; a < controls.size(); ++a) {
      EXPECT_TRUE(inside(controls[a].rect)) << controls[a].path << " at " << Str(controls[a].rect);
      for (size_t b = a + 1; b < controls.size(); ++b) {
        EXPECT_FALSE(Overlap(controls[a].rect, controls[b].rect))
            << controls[a].path << " " << Str(controls[a].rect) << " overlaps " << controls[b].path << " "
            << Str(controls[b].rect);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
