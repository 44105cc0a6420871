// The dialog cards, fully open, on every screen shape (the tall rating card with its field included,
// and wide, low windows a desktop player may drag the window to): each shown element lies on the
// screen, no two controls overlap, and each control can be pressed there.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "tests/ui_screens/screens_fixture.h"

namespace {

struct Shape {
  const char* name;
  int width, height;
};

class CardFitTest : public ScreensTest, public ::testing::WithParamInterface<Shape> {
 protected:
  CardFitTest() { acceptTerms_ = false; }  // the terms page is one of the cards

  std::string Str(const eng::UiRect& r) {
    std::ostringstream s;
    s << "(" << r.min.x << "," << r.min.y << ")-(" << r.max.x << "," << r.max.y << ")";
    return s.str();
  }
  // Every shown element at or below `o`: its path and rectangle, and whether it is a control.
  void Elements(eng::GameObject& o, std::vector<std::tuple<std::string, eng::UiRect, bool>>& out) {
    if (!o.activeSelf()) return;
    if (auto r = game_->ui().ScreenRect(o)) out.push_back({o.Path(), *r, o.GetComponent<eng::Selectable>() != nullptr});
    for (eng::GameObject* k : o.children()) Elements(*k, out);
  }
  void ExpectFits(const std::string& cardPath) {
    SCOPED_TRACE(cardPath);
    const Shape shape = GetParam();
    game_->ui().Layout();
    std::vector<std::tuple<std::string, eng::UiRect, bool>> all;
    Elements(Obj(cardPath), all);
    ASSERT_FALSE(all.empty());
    std::vector<std::pair<std::string, eng::UiRect>> controls;
    for (const auto& [path, r, control] : all) {
      EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= float(shape.width) + 0.5f &&
                  r.max.y <= float(shape.height) + 0.5f)
          << path << " at " << Str(r) << " leaves the " << shape.width << "x" << shape.height << " screen";
      if (control) controls.push_back({path, r});
    }
    for (size_t a = 0; a < controls.size(); ++a) {
      for (size_t b = a + 1; b < controls.size(); ++b) {
        const eng::UiRect &p = controls[a].second, &q = controls[b].second;
        EXPECT_FALSE(p.min.x < q.max.x - 0.5f && q.min.x < p.max.x - 0.5f && p.min.y < q.max.y - 0.5f &&
                     q.min.y < p.max.y - 0.5f)
            << controls[a].first << " overlaps " << controls[b].first;
      }
      const nlohmann::json where = Command(R"({"cmd":"where","path":")" + controls[a].first + R"("})");
      EXPECT_TRUE(where.value("pressable", false)) << controls[a].first << ": " << where.dump();
    }
  }
};

TEST_P(CardFitTest, TermsSettingsAndTheTallRatingCardFitTheScreen) {
  game_->ui().SetScreen({GetParam().width, GetParam().height}, 96.0f);
  Seconds(1.0);
  ExpectFits("UI/Terms/Card");
  AcceptTerms();
  ASSERT_TRUE(Press("UI/HUD/Settings"));
  Seconds(0.5);
  ExpectFits("UI/Settings/Card");
  ASSERT_TRUE(Press("UI/Settings/Card/Close"));
  game::GameManager::instance->RateOpen();
  Seconds(0.6);
  ExpectFits("UI/Rate Panel/Card");
  ASSERT_TRUE(Press("UI/Rate Panel/Card/Stars/Star 2"));  // the field comes up: the card is at its tallest
  Seconds(0.6);
  ExpectFits("UI/Rate Panel/Card");
}

INSTANTIATE_TEST_SUITE_P(Shapes, CardFitTest,
                         ::testing::Values(Shape{"9:21 portrait", 360, 840}, Shape{"450x720 portrait", 450, 720},
                                           Shape{"9:16 portrait", 720, 1280}, Shape{"3:4 portrait", 768, 1024},
                                           Shape{"4:3 landscape", 1024, 768}, Shape{"16:9 landscape", 1280, 720},
                                           Shape{"21:9 landscape", 2520, 1080}, Shape{"32:9 landscape", 3840, 1080},
                                           Shape{"a low desktop window", 1280, 360}),
                         [](const ::testing::TestParamInfo<Shape>& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

// The decoration selector's four choices read as one row: their labels share one size, the one that
// fits the longest.
TEST_F(ScreensTest, TheDecorationChoicesShareOneLabelSize) {
  std::vector<float> sizes;
  for (const char* choice : {"Colour dip", "Pattern dip", "Spray", "Stickers"}) {
    const auto* label = Obj(std::string("UI/Stage Selector/Card/") + choice + "/Label").GetComponent<eng::Text>();
    ASSERT_NE(label, nullptr) << choice;
    sizes.push_back(label->fontSize);
  }
  for (float size : sizes) EXPECT_FLOAT_EQ(size, sizes[1]);
}

}  // namespace
