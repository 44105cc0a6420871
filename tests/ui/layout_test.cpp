/*
 * Checks that anchors, pivots, canvas scale and grid settings turn into the expected screen
 * rectangles, and that an element's anchored position and its world transform agree. Most tests
 * build elements, finish the scene and run a layout, directly or by way of a frame, before they
 * read ScreenRect(). Offsets and sizes are given in canvas units and multiplied by the canvas
 * scale; the resulting rectangles are in pixels from the bottom-left corner, with y growing
 * upward.
 */
#include <cmath>

#include "engine/core/transform.h"
#include "engine/ui/grid_layout.h"
#include "ui_fixture.h"

using eng::RectDesc;
using eng::UiRect;

namespace {

// Compares each edge within a hundredth of a pixel, because the scale goes through logarithms and
// float products that need not come out exact. `what` names the element in a failure.
void ExpectRect(const UiRect& r, glm::vec2 min, glm::vec2 max, const std::string& what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-2) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-2) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-2) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-2) << what;
}

struct ScreenCase {
  const char* name;
  glm::ivec2 size;
};

}  // namespace

// One layout, laid out on a portrait phone, a landscape tablet and a desktop window with a canvas that
// scales to a 1080 × 1920 reference, matching width and height half and half.
TEST_F(UiTest, AnchorsAndPivotPlaceElementsOnEveryScreenShape) {
  canvas.desc.scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
  canvas.desc.referenceResolution = {1080, 1920};
  canvas.desc.matchWidthOrHeight = 0.5f;
  auto& corner = Element("Corner", Corner({20, 20}, {100, 50}));
  // Anchor and pivot are both the top-right corner, so a negative offset moves the element inward:
  // its near edges lie 10 units from the screen's edges and its far ones 10 + 80 = 90.
  auto& topRight = Element("TopRight", RectDesc{.anchorMin = {1, 1},
                                                .anchorMax = {1, 1},
                                                .pivot = {1, 1},
                                                .anchoredPosition = {-10, -10},
                                                .sizeDelta = {80, 80}});
  // Anchors and pivot keep their defaults, the centre: 100 units up with a height of 100 covers 50
  // to 150 above the middle.
  auto& centre = Element("Centre", RectDesc{.anchoredPosition = {0, 100}, .sizeDelta = {200, 100}});
  // The anchors are apart in x, so sizeDelta is added to the parent's width there: -40 around a
  // centred pivot leaves 20 units free on each side. In y they coincide, and 80 is the height
  // itself.
  auto& bar = Element("Bar", RectDesc{.anchorMin = {0, 1},
                                      .anchorMax = {1, 1},
                                      .pivot = {0.5f, 1},
                                      .anchoredPosition = {0, 0},
                                      .sizeDelta = {-40, 80}});
  // Stretched over the bar, not the screen: -10 takes 5 units off each side, giving 20 + 5 = 25
  // from the left and 80 - 5 = 75 from the top.
  auto& inset = Element("Inset", RectDesc{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {-10, -10}}, &bar);
  scene.FinishBuild();

  for (const ScreenCase& c :
       {ScreenCase{"portrait phone", {1080, 1920}}, ScreenCase{"portrait phone small", {720, 1280}},
        ScreenCase{"tablet landscape", {2048, 1536}}, ScreenCase{"desktop", {1280, 720}}}) {
    // The same elements are laid out again for each screen, so nothing from the previous size may
    // linger. The new size must be set before the layout that uses it.
    ui.SetScreen(c.size, 160.0f);
    ui.Layout();
    const float w = float(c.size.x), h = float(c.size.y);
    // The mean is taken of the logarithms, which makes it the geometric mean of both ratios. For
    // 1280 × 720 they are about 1.185 and 0.375, and the scale is 0.667.
    const float s = std::exp2(0.5f * (std::log2(w / 1080.0f) + std::log2(h / 1920.0f)));
    EXPECT_NEAR(canvas.scale(), s, 1e-5) << c.name;
    const std::string n = c.name;
    ExpectRect(corner.GetComponent<eng::RectTransform>()->ScreenRect(), {20 * s, 20 * s}, {120 * s, 70 * s},
               n + " corner");
    ExpectRect(topRight.GetComponent<eng::RectTransform>()->ScreenRect(), {w - 90 * s, h - 90 * s},
               {w - 10 * s, h - 10 * s}, n + " top right");
    ExpectRect(centre.GetComponent<eng::RectTransform>()->ScreenRect(), {w / 2 - 100 * s, h / 2 + 50 * s},
               {w / 2 + 100 * s, h / 2 + 150 * s}, n + " centre");
    ExpectRect(bar.GetComponent<eng::RectTransform>()->ScreenRect(), {20 * s, h - 80 * s}, {w - 20 * s, h},
               n + " stretched bar");
    ExpectRect(inset.GetComponent<eng::RectTransform>()->ScreenRect(), {25 * s, h - 75 * s}, {w - 25 * s, h - 5 * s},
               n + " inset child");
    // The transform sits at the pivot on the screen, in pixels.
    EXPECT_NEAR(corner.transform().position().x, 20 * s, 1e-2) << n;
    EXPECT_NEAR(topRight.transform().position().y, h - 10 * s, 1e-2) << n;
  }
}

TEST_F(UiTest, ScalerModesGiveTheExpectedPixelsPerUnit) {
  struct Case {
    eng::CanvasScaleMode mode;
    float match;
    glm::vec2 screen;
    float dpi;
    float expected;
  };
  // In the fourth case the ratios are 2160 / 1080 = 2 and 960 / 1920 = 0.5, which cancel out to 1;
  // a plain average would give 1.25. The physical mode divides the density by 96, so 288 gives 3.
  const Case cases[] = {
      {eng::CanvasScaleMode::ConstantPixelSize, 0, {640, 480}, 96, 2.0f},        // scaleFactor 2
      {eng::CanvasScaleMode::ScaleWithScreenSize, 0, {540, 1920}, 96, 0.5f},     // width only
      {eng::CanvasScaleMode::ScaleWithScreenSize, 1, {540, 1920}, 96, 1.0f},     // height only
      {eng::CanvasScaleMode::ScaleWithScreenSize, 0.5f, {2160, 960}, 96, 1.0f},  // twice as wide, half as tall
      {eng::CanvasScaleMode::ConstantPhysicalSize, 0, {1280, 720}, 288, 3.0f},
      {eng::CanvasScaleMode::ConstantPhysicalSize, 0, {1280, 720}, 0, 1.0f},  // unknown density: 1
  };
  for (const Case& c : cases) {
    canvas.desc.scaleMode = c.mode;
    // Set to 2 in every case, though only the constant pixel mode may let it show in the result.
    canvas.desc.scaleFactor = 2.0f;
    canvas.desc.referenceResolution = {1080, 1920};
    canvas.desc.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ComputeScale(c.screen, c.dpi), c.expected, 1e-5) << int(c.mode) << " " << c.screen.x;
  }
}

TEST_F(UiTest, AnchoredPositionAndTransformStayInStepBothWays) {
  auto& o = Element("E", Corner({10, 10}, {50, 50}));
  auto& rt = *o.GetComponent<eng::RectTransform>();
  scene.FinishBuild();
  Frames(1);

  rt.SetAnchoredPosition({100, 40});
  EXPECT_EQ(o.transform().position(), glm::vec3(100, 40, 0));  // at once, before any layout pass

  o.transform().SetPosition({300, 200, 0});  // a world-space move of the element
  // Anchor and pivot are both at the bottom left and the scale is 1, so world and anchored
  // coordinates are the same numbers here.
  EXPECT_NEAR(rt.anchoredPosition().x, 300, 1e-3);
  EXPECT_NEAR(rt.anchoredPosition().y, 200, 1e-3);
  Frames(1);
  EXPECT_NEAR(rt.ScreenRect().min.x, 300, 1e-3);
  // A position set after such a move is the one taken (the move does not win over it).
  o.transform().SetPosition({310, 205, 0});
  rt.SetAnchoredPosition({120, 60});
  EXPECT_EQ(o.transform().position(), glm::vec3(120, 60, 0));
  EXPECT_EQ(rt.anchoredPosition(), glm::vec2(120, 60));
  o.transform().SetPosition({300, 200, 0});

  // A screen change keeps the anchored position, not the pixels: a top-anchored element follows the top.
  rt.SetAnchors({0, 1}, {0, 1});
  rt.SetAnchoredPosition({10, -60});
  ui.SetScreen({800, 600}, 96);
  Frames(1);
  // The pivot is the element's lower edge, 60 below the top: 600 - 60 = 540, and 1000 - 60 = 940
  // on the taller screen.
  EXPECT_NEAR(o.transform().position().y, 540, 1e-3);
  ui.SetScreen({800, 1000}, 96);
  Frames(1);
  EXPECT_NEAR(o.transform().position().y, 940, 1e-3);
  EXPECT_NEAR(rt.anchoredPosition().y, -60, 1e-3);

  // A world tween of the element moves it on screen.
  scene.tweens().Move(nullptr, o.transform(), {500, 500, 0}, 0.1f).SetEase(eng::Ease::Linear);
  // The frames have to outlast the 0.1 s tween, since the end position is what gets checked.
  Frames(10);
  EXPECT_NEAR(rt.ScreenRect().min.x, 500, 1e-2);
  EXPECT_NEAR(rt.ScreenRect().min.y, 500, 1e-2);
}

TEST_F(UiTest, WidthAndHeightSettersKeepTheOtherSideAndAdaptToStretchedAnchors) {
  auto& bar = Element("Bar", Corner({0, 0}, {100, 30}));
  auto& rt = *bar.GetComponent<eng::RectTransform>();
  auto& stretched =
      Element("Stretched", RectDesc{.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0, 0}, .sizeDelta = {0, 20}});
  scene.FinishBuild();
  Frames(1);
  rt.SetWidth(640);
  EXPECT_FLOAT_EQ(rt.size().x, 640);
  EXPECT_FLOAT_EQ(rt.size().y, 30);
  auto& srt = *stretched.GetComponent<eng::RectTransform>();
  EXPECT_FLOAT_EQ(srt.size().x, 1280);
  // SetWidth takes the final width, not the delta. With the anchors spanning 1280, the stored
  // sizeDelta becomes 1000 - 1280 = -280.
  srt.SetWidth(1000);
  EXPECT_FLOAT_EQ(srt.size().x, 1000);
  EXPECT_FLOAT_EQ(srt.sizeDelta().x, -280);
}

TEST_F(UiTest, ScaledElementsScaleTheirChildrenOnScreen) {
  auto& panel = Element("Panel", RectDesc{.sizeDelta = {200, 200}});
  auto& child = Element("Child", Corner({0, 0}, {50, 50}), &panel);
  panel.transform().SetLocalScale({0.5f, 0.5f, 1});
  scene.FinishBuild();
  ui.Layout();
  // Panel: 100 × 100 pixels around the centre (640, 360); child at its bottom-left corner.
  const UiRect r = child.GetComponent<eng::RectTransform>()->ScreenRect();
  // The panel's scale also shrinks the child: its 50 units cover 25 pixels, from 590 to 615.
  EXPECT_NEAR(r.min.x, 590, 1e-3);
  EXPECT_NEAR(r.min.y, 310, 1e-3);
  EXPECT_NEAR(r.max.x, 615, 1e-3);
}

TEST_F(UiTest, AGridLayoutPlacesActiveChildrenInRowsFromTheTopLeft) {
  auto& picker = Element("Picker", Corner({0, 0}, {400, 300}));
  auto& grid = picker.AddComponent<eng::GridLayout>();
  grid.cellSize = {100, 50};
  grid.spacing = {10, 10};
  grid.padding = {5, 5};
  std::vector<eng::GameObject*> entries;
  // The entries carry default rects, so the places and sizes expected below can only come from the
  // grid.
  for (int i = 0; i < 5; ++i) entries.push_back(&Element("E" + std::to_string(i), RectDesc{}, &picker));
  entries[1]->SetActive(false);  // hidden entries leave no gap
  scene.FinishBuild();
  ui.Layout();
  auto rectOf = [](eng::GameObject* o) { return o->GetComponent<eng::RectTransform>()->ScreenRect(); };
  // Rows start at the top: 300 - 5 of padding puts the upper edge at 295, and a cell height of 50
  // the lower one at 245.
  ExpectRect(rectOf(entries[0]), {5, 245}, {105, 295}, "first cell");
  ExpectRect(rectOf(entries[2]), {115, 245}, {215, 295}, "second cell");
  ExpectRect(rectOf(entries[3]), {225, 245}, {325, 295}, "third cell");
  // Three cells end at 5 + 3 × 100 + 2 × 10 = 325, and a fourth would reach 435, past the width of
  // 400. It wraps to a row whose top is 245 - 10 = 235.
  ExpectRect(rectOf(entries[4]), {5, 185}, {105, 235}, "second row");
}
