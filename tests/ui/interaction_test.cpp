/*
 * Checks which object the pointer hits and what follows from it: clicks, tints, group effects and
 * what the raw input reports. The tests place buttons by bottom-left corner and size, finish the
 * scene, then either query HitTest and Quads directly or feed pointer events. Clicks are counted
 * in local integers handed to MakeButton, so each expectation compares a running total unless the
 * test resets it.
 */
#include "engine/core/transform.h"
#include "ui_fixture.h"

namespace {
// Records in its update whether the raw pointer went down this frame.
class PointerProbe : public eng::Component {
 public:
  int downFrames = 0;

 protected:
  // Counts frames, not presses, so a total of 1 shows that the press was reported as new in a
  // single frame.
  void OnUpdate() override {
    if (scene().input().GetMouseButtonDown(0)) ++downFrames;
  }
};
}  // namespace

TEST_F(UiTest, TheTopmostRaycastTargetInDrawOrderIsHit) {
  MakeButton("A", {100, 100}, {200, 200}, nullptr);
  eng::Button& b = MakeButton("B", {200, 200}, {200, 200}, nullptr);  // later sibling: drawn over A
  auto& label = Element("Label", Corner({0, 0}, {200, 200}), &b.gameObject());
  label.AddComponent<eng::UiImage>().raycastTarget = false;  // decoration only
  scene.FinishBuild();

  // A spans 100 to 300 and B 200 to 400 on both axes, so this point lies in both and the later
  // sibling wins. The label above B is passed over.
  EXPECT_EQ(ui.HitTest({250, 250}), &b.gameObject());
  EXPECT_EQ(ui.HitTest({150, 150})->name(), "A");
  EXPECT_EQ(ui.HitTest({50, 50}), nullptr);
  EXPECT_EQ(ui.HitTest({400, 400}), nullptr) << "the right and top edges are outside";

  b.gameObject().SetActive(false);  // inactive objects are never hit
  EXPECT_EQ(ui.HitTest({250, 250})->name(), "A");
  b.gameObject().SetActive(true);
  // B is still drawn over A here, but without a raycast target of its own it lets the pointer
  // through.
  b.gameObject().GetComponent<eng::UiImage>()->raycastTarget = false;
  EXPECT_EQ(ui.HitTest({250, 250})->name(), "A");

  // A canvas with a higher sort order draws, and is hit, over one made later with a lower order.
  eng::GameObject& top = scene.CreateObject("Top");
  top.AddComponent<eng::Canvas>().desc.sortOrder = 5;
  eng::GameObject& low = scene.CreateObject("Low");
  low.AddComponent<eng::Canvas>().desc.sortOrder = -1;
  MakeButton("OnTop", {0, 0}, {1280, 720}, nullptr, &top);
  MakeButton("Below", {0, 0}, {1280, 720}, nullptr, &low);
  // Sort order is compared before creation order: Low was made last, yet its full-screen button
  // lies under everything else.
  EXPECT_EQ(ui.HitTest({150, 150})->name(), "OnTop");
  EXPECT_EQ(ui.ControlAt({150, 150})->name(), "OnTop");
  const auto quads = Quads();
  ASSERT_EQ(quads.size(), 5u);  // Below, A, B's label, OnTop (B's face is drawn too): check the ends
  // Only the two full-screen buttons reach this corner, so the first quad must be Below and the
  // last OnTop.
  EXPECT_EQ(quads.front().max, glm::vec2(1280, 720));
  EXPECT_EQ(quads.back().max, glm::vec2(1280, 720));
}

TEST_F(UiTest, AClickNeedsPressAndReleaseOverTheSameButton) {
  int clicksA = 0, clicksB = 0;
  eng::Button& a = MakeButton("A", {0, 0}, {100, 100}, &clicksA);
  MakeButton("B", {200, 0}, {100, 100}, &clicksB);
  scene.FinishBuild();
  Frames(1);
  const glm::vec2 onA{50, 50}, onB{250, 50}, nowhere{600, 600};

  struct Case {
    const char* name;
    glm::vec2 down, up;
    int a, b;
  };
  for (const Case& c : {Case{"press and release on A", onA, onA, 1, 0},
                        Case{"press on A, release on B", onA, onB, 0, 0},
                        Case{"press on A, release outside", onA, nowhere, 0, 0},
                        Case{"press outside, release on A", nowhere, onA, 0, 0}}) {
    // The cases share both buttons, and the first one leaves A's count at 1.
    clicksA = clicksB = 0;
    PointerDown(c.down);
    EXPECT_EQ(clicksA + clicksB, 0) << c.name << ": nothing fires on the press";
    PointerUp(c.up);
    EXPECT_EQ(clicksA, c.a) << c.name;
    EXPECT_EQ(clicksB, c.b) << c.name;
  }

  clicksA = 0;
  PointerDown(onA);
  scene.input().FeedPointerMove(nowhere.x, nowhere.y);  // wander off while held, then come back
  // This frame lets the interface see the pointer away from A. Leaving does not cancel the press,
  // since only where it starts and ends counts.
  Frames(1);
  PointerUp(onA);
  EXPECT_EQ(clicksA, 1);

  a.interactable = false;
  Tap(onA);
  EXPECT_EQ(clicksA, 1) << "a non-interactable button takes no click";
  a.interactable = true;
  // The group sits on the canvas object, not on the button, so it acts on A from an ancestor while
  // A's own flag stays true.
  auto& group = canvasObject.AddComponent<eng::CanvasGroup>();
  group.interactable = false;
  Tap(onA);
  EXPECT_EQ(clicksA, 1) << "nor one inside a non-interactable group";
  group.interactable = true;
  Tap(onA);
  EXPECT_EQ(clicksA, 2);
}

TEST_F(UiTest, APressOnAControlLeavesTheRawPointerVisibleToEveryone) {
  int clicks = 0;
  MakeButton("A", {0, 0}, {100, 100}, &clicks);
  auto& probe = scene.CreateObject("Probe").AddComponent<PointerProbe>();
  scene.FinishBuild();
  PointerDown({50, 50});
  // The interface uses the press for the button, and components still see it in the input.
  // pointerOverUi() is what tells such a press from one beside the controls.
  EXPECT_EQ(probe.downFrames, 1);
  EXPECT_TRUE(ui.pointerOverUi());
  PointerUp({50, 50});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, PressedAndHoveredButtonsAreTinted) {
  eng::Button& a = MakeButton("A", {0, 0}, {100, 100}, nullptr);
  scene.FinishBuild();
  scene.input().FeedPointerMove(50, 50);
  Frames(1);
  EXPECT_EQ(a.state(), eng::SelectState::Highlighted);
  PointerDown({50, 50});
  EXPECT_EQ(a.state(), eng::SelectState::Pressed);
  EXPECT_EQ(Quads().at(0).color, a.tints.pressed);
  // Released away from A, so neither the press nor the hover is left and the state is Normal, not
  // Highlighted.
  PointerUp({500, 500});
  EXPECT_EQ(a.state(), eng::SelectState::Normal);
  a.interactable = false;
  Frames(1);
  EXPECT_EQ(Quads().at(0).color, a.tints.disabled);
}

TEST_F(UiTest, ListenersOfATemplateSeeTheCopyThatWasClicked) {
  auto& tmpl = MakeButton("Entry", {0, 0}, {100, 100}, nullptr);
  std::vector<std::string> clicked;
  // The listener takes the clicked object as its argument because copies carry it along: naming
  // `tmpl` inside it would report the template for each copy.
  tmpl.onClick.AddListener([&](eng::GameObject& self) { clicked.push_back(self.Path()); });
  tmpl.gameObject().SetActive(false);
  scene.FinishBuild();
  eng::GameObject& copy = scene.Instantiate(tmpl.gameObject(), &canvasObject);
  // The copy of an inactive template has to be switched on before it can be clicked. It is also
  // moved, to span 300 to 400, clear of the template's place.
  copy.SetActive(true);
  copy.GetComponent<eng::RectTransform>()->SetAnchoredPosition({300, 0});
  Frames(1);
  Tap({350, 50});
  EXPECT_EQ(clicked, std::vector<std::string>{copy.Path()});
}

TEST_F(UiTest, ClickPointPressesAControlThroughTheRealInputPath) {
  int clicks = 0;
  eng::Button& b = MakeButton("Deep", {40, 60}, {100, 20}, &clicks);
  scene.FinishBuild();
  const auto p = ui.ClickPoint(b.gameObject());
  ASSERT_TRUE(p.has_value());
  // The middle of the button: 40 + 100 / 2 = 90 and 60 + 20 / 2 = 70.
  EXPECT_EQ(*p, glm::vec2(90, 70));
  Tap(*p);
  EXPECT_EQ(clicks, 1);
  b.gameObject().SetActive(false);
  EXPECT_FALSE(ui.ClickPoint(b.gameObject()).has_value());
}

TEST_F(UiTest, CanvasGroupAlphaMultipliesDownAndBlocksRaycastsCanBeTurnedOff) {
  int below = 0;
  MakeButton("Under", {0, 0}, {100, 100}, &below);  // drawn first: beneath the panel
  auto& panel = Element("Panel", Corner({0, 0}, {400, 400}));
  panel.AddComponent<eng::UiImage>().color = {1, 0, 0, 0.8f};
  auto& outer = panel.AddComponent<eng::CanvasGroup>();
  auto& inner = Element("Inner", Corner({0, 0}, {100, 100}), &panel);
  inner.AddComponent<eng::UiImage>();
  auto& innerGroup = inner.AddComponent<eng::CanvasGroup>();
  scene.FinishBuild();

  outer.alpha = 0.5f;
  innerGroup.alpha = 0.5f;
  auto quads = Quads();
  ASSERT_EQ(quads.size(), 3u);
  // Quads come in draw order: Under, outside both groups, keeps 1. The panel's own 0.8 times 0.5
  // gives 0.4, and Inner has both groups above its image, 1 × 0.5 × 0.5 = 0.25.
  EXPECT_FLOAT_EQ(quads[0].color.a, 1.0f);
  EXPECT_FLOAT_EQ(quads[1].color.a, 0.4f);
  EXPECT_FLOAT_EQ(quads[2].color.a, 0.25f);

  outer.alpha = 0.0f;
  // The one quad left is Under: the outer zero also removes Inner, whose own group is still at
  // 0.5.
  EXPECT_EQ(Quads().size(), 1u) << "a fully transparent group draws nothing";
  EXPECT_EQ(ui.HitTest({50, 50}), &inner) << "but still blocks the pointer";
  Tap({50, 50});
  EXPECT_EQ(below, 0);

  // Set on the outer group alone, this opens Inner to the pointer as well, although the inner
  // group is left as it was.
  outer.blocksRaycasts = false;
  EXPECT_EQ(ui.HitTest({50, 50})->name(), "Under");
  Tap({50, 50});
  EXPECT_EQ(below, 1);
}
