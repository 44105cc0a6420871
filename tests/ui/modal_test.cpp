// A modal canvas takes the pointer from everything below it: lower canvases and the game's own reads.
#include "tests/ui/ui_fixture.h"

namespace {

// Counts what the game sees of the pointer in its updates.
class GamePointer : public eng::Component {
 public:
  int downs = 0, helds = 0, ups = 0, touches = 0;
  float moved = 0.0f;

 protected:
  void OnUpdate() override {
    const eng::Input& in = scene().input();
    downs += in.GetMouseButtonDown(0);
    helds += in.GetMouseButton(0);
    ups += in.GetMouseButtonUp(0);
    touches += in.touchCount();
    moved += std::abs(in.GetAxis("Mouse X")) + std::abs(in.GetAxis("Mouse Y"));
  }
};

class ModalTest : public UiTest {
 protected:
  void SetUp() override {
    MakeButton("Below", {0, 0}, {400, 400}, &belowClicks);
    modal.AddComponent<eng::Canvas>(eng::CanvasDesc{.sortOrder = 5, .modal = true});
    MakeButton("Close", {500, 500}, {100, 100}, &closeClicks, &modal);
    scene.FinishBuild();
  }
  eng::GameObject& modal = scene.CreateObject("Modal");
  GamePointer& game = scene.CreateObject("Game").AddComponent<GamePointer>();
  int belowClicks = 0, closeClicks = 0;
};

TEST_F(ModalTest, APressBehindAShownModalReachesNeitherTheInterfaceNorTheGame) {
  Tap({100, 100});
  scene.input().FeedTouch(3, eng::Input::TouchAction::Down, 120, 120);
  Frames(1);
  scene.input().FeedTouch(3, eng::Input::TouchAction::Move, 180, 150);
  Frames(1);
  scene.input().FeedTouch(3, eng::Input::TouchAction::Up, 180, 150);
  Frames(2);
  EXPECT_EQ(belowClicks, 0);
  EXPECT_EQ(ui.ControlAt({100, 100}), nullptr) << "nothing below the modal is pressable";
  EXPECT_EQ(game.downs + game.helds + game.ups + game.touches, 0);
  EXPECT_EQ(game.moved, 0.0f);
  // The modal's own controls work.
  Tap({550, 550});
  EXPECT_EQ(closeClicks, 1);
  EXPECT_EQ(game.downs + game.ups, 0);
}

TEST_F(ModalTest, APressBegunUnderTheModalStaysHiddenAfterItClosesUntilReleased) {
  // The close button hides the modal on its click; the finger that pressed it is still down elsewhere.
  modal.FindChild("Close")->GetComponent<eng::Button>()->onClick.AddListener([this] { modal.SetActive(false); });
  PointerDown({550, 550});
  PointerUp({550, 550});
  EXPECT_FALSE(modal.activeSelf());
  EXPECT_EQ(game.ups, 0) << "the release that closed the modal is not the game's";
  PointerDown({100, 100});  // a second press, now that nothing is modal
  Frames(1);
  PointerUp({100, 100});
  EXPECT_EQ(game.downs, 1);
  EXPECT_EQ(game.ups, 1);
  EXPECT_EQ(belowClicks, 1);
}

TEST_F(ModalTest, AModalShownWhileAPressIsHeldTakesItUntilTheRelease) {
  modal.SetActive(false);
  Frames(1);
  PointerDown({100, 100});
  EXPECT_EQ(game.downs, 1);
  modal.SetActive(true);  // a pop-up opens under the finger
  Frames(2);
  modal.SetActive(false);
  Frames(1);
  EXPECT_EQ(game.helds, 1) << "held only in the frame before the modal opened";
  PointerUp({100, 100});
  EXPECT_EQ(game.ups, 0);
  Frames(1);
  PointerDown({100, 100});
  EXPECT_EQ(game.downs, 2) << "the next press is the game's again";
}

}  // namespace
