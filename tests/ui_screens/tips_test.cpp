// Where the stage tips stand: the spot choice on its own (a table of screens with controls in the way),
// and the real game, every stage on every screen shape, the tip covering none of the stage's interface.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "tests/ui_screens/screens_fixture.h"
#include "ui/how_to_play.h"

namespace {

using eng::UiRect;
using screens::ChooseTipSpot;

// Checks the tip's place twice: first the choice and the rectangle arithmetic on made-up numbers,
// then the real game, stages 0 to 6 in order on each screen shape. The game test sets the screen
// size, lets a stage raise its tip, and compares the tip's rectangle with the shown controls
// gathered from the other canvases. Spots are listed in order of preference and named by index,
// with -1 for no current spot or no choice.
TEST(TipSpots, TheFirstFreeSpotIsTakenAndKeptWhileNoneIsBetter) {
  const UiRect screen{{0, 0}, {1000, 600}};
  const UiRect middle{{300, 150}, {700, 450}};
  // None of these three touches the middle, so in rows using only them the controls and the
  // current spot decide.
  const UiRect left{{20, 200}, {290, 400}}, right{{710, 200}, {980, 400}}, bottom{{350, 10}, {650, 140}};
  const UiRect offScreen{{-200, 200}, {100, 400}};
  const std::vector<UiRect> spots{left, right, bottom};
  struct Case {
    const char* what;
    std::vector<UiRect> spots;
    std::vector<UiRect> occupied;
    int current;
    int expected;
  };
  // Covered area decides, not share: in "all taken" each side loses 270 x 190 = 51300, the bottom
  // 300 x 130 = 39000, so the bottom wins though wholly covered. In the middle row, spot 0 covers
  // 290 x 200 = 58000 of the middle and still beats the left, which covers 160 x 160 = 25600 of a
  // control.
  const Case cases[] = {
      {"nothing in the way: the first", spots, {}, -1, 0},
      {"a control on the left: the right", spots, {{{40, 250}, {120, 330}}}, -1, 1},
      {"both sides taken: the bottom", spots, {{{40, 250}, {120, 330}}, {{900, 380}, {950, 420}}}, -1, 2},
      {"the current spot still free is kept", spots, {}, 1, 1},
      {"the current spot taken: the first free", spots, {{{720, 300}, {740, 320}}}, 1, 0},
      {"all taken: the least covered", spots, {{{0, 0}, {1000, 390}}}, -1, 2},
      {"off the screen only when all are", {offScreen, right}, {{{720, 300}, {740, 320}}}, -1, 1},
      {"the middle counts less than a control", {{{290, 200}, {590, 400}}, left}, {{{40, 220}, {200, 380}}}, -1, 0},
      {"no spots", {}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChooseTipSpot(c.spots, c.occupied, {middle}, screen, c.current), c.expected);
  }
  // A spot's rectangle: anchored at its screen edge, offset in canvas units at the canvas's scale.
  const UiRect r = screens::TipSpotRect({{1.0f, 0.5f}, {-24, 100}}, {330, 210}, {1000, 600}, 0.5f);
  // The scale of 0.5 turns the offset -24 into -12 and the width 330 into 165. The anchor also
  // names the tip's own point: x 1.0 places its right edge, at 988, and y 0.5 its centre, at 350.
  EXPECT_FLOAT_EQ(r.max.x, 1000 - 12);
  EXPECT_FLOAT_EQ(r.min.x, 1000 - 12 - 165);
  EXPECT_FLOAT_EQ(r.center().y, 300 + 50);
}

struct Shape {
  const char* name;
  int width, height;
};

class TipPlacementTest : public ScreensTest, public ::testing::WithParamInterface<Shape> {
 protected:
  static bool Overlap(const UiRect& a, const UiRect& b) {
    // Rectangles that touch, or overlap by no more than half a pixel along one axis, do not count.
    constexpr float kSlack = 0.5f;
    return a.min.x < b.max.x - kSlack && b.min.x < a.max.x - kSlack && a.min.y < b.max.y - kSlack &&
           b.min.y < a.max.y - kSlack;
  }
  static std::string Str(const UiRect& r) {
    std::ostringstream s;
    s << "(" << r.min.x << "," << r.min.y << ")-(" << r.max.x << "," << r.max.y << ")";
    return s.str();
  }
  // The shown controls at or below `o`.
  void Controls(eng::GameObject& o, std::vector<std::pair<std::string, UiRect>>& out) {
    // A hidden object ends the walk, as nothing below it is shown either.
    if (!o.activeSelf()) return;
    if (o.GetComponent<eng::Selectable>()) {
      if (auto r = game_->ui().ScreenRect(o)) out.push_back({o.Path(), *r});
    }
    for (eng::GameObject* k : o.children()) Controls(*k, out);
  }
};

TEST_P(TipPlacementTest, EveryStagesTipCoversNoneOfItsControlsAndStaysOnTheScreen) {
  const Shape shape = GetParam();
  game_->ui().SetScreen({shape.width, shape.height}, 96.0f);
  game::GameManager& gm = *game::GameManager::instance;
  auto& tips = *Obj("UI/How To Play").GetComponent<screens::HowToPlay>();
  const std::string card = "UI/How To Play/Card";
  const UiRect screen{{0, 0}, {float(shape.width), float(shape.height)}};
  for (int stage = 0; stage <= 6; ++stage) {
    SCOPED_TRACE(std::string(shape.name) + ", stage " + std::to_string(stage));
    if (stage > 0) gm.SelectStage(stage);
    // The tip comes up with the stage's screen (the clean stage's after its opening motion).
    for (int i = 0; i < 300 && !Shown(card); ++i) Frames(1);
    ASSERT_TRUE(Shown(card)) << "no tip";
    // A shown card alone could still be another stage's tip.
    ASSERT_EQ(tips.showing(), stage);
    Seconds(1.0);  // the stage's later controls come up; the tip makes way if they land under it
    ASSERT_TRUE(Shown(card));
    // Measured after the wait, since the tip may have moved in that second.
    const std::optional<UiRect> at = game_->ui().ScreenRect(Obj(card));
    ASSERT_TRUE(at.has_value());
    EXPECT_TRUE(at->min.x >= -0.5f && at->min.y >= -0.5f && at->max.x <= screen.max.x + 0.5f &&
                at->max.y <= screen.max.y + 0.5f)
        << "the tip at " << Str(*at) << " leaves the screen";
    std::vector<std::pair<std::string, UiRect>> controls;
    for (eng::GameObject* canvas : Obj("UI").children()) {
      // The tip's own canvas is left out, or its Got it button would count as covered.
      if (canvas->name() != "How To Play") Controls(*canvas, controls);
    }
    for (const auto& [path, rect] : controls) {
      EXPECT_FALSE(Overlap(*at, rect)) << "the tip at " << Str(*at) << " covers " << path << " " << Str(rect);
    }
    // The tip must be gone before the next stage, or the wait above would end at once on the old
    // card.
    EXPECT_TRUE(Press(card + "/Got it"));
    EXPECT_FALSE(Shown(card));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TipPlacementTest,
                         ::testing::Values(Shape{"16:9 landscape", 1280, 720}, Shape{"9:21 portrait", 360, 840},
                                           Shape{"450x720 portrait", 450, 720}, Shape{"3:4 portrait", 768, 1024},
                                           Shape{"21:9 landscape", 2520, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& p) {
                           // gtest allows only letters, digits and underscores here, so the
                           // shape's name cannot serve; the sizes must differ to keep names
                           // unique.
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
