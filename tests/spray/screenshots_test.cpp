// Documentation screenshots of the spray stage: the free pass in two colours, the stencil picker, the
// mould over the shell while a layer is sprayed, and a finished two-layer stencil. Renders offscreen,
// so it runs only when WORKSHOP_SHOTS names the folder to write to:
//   SDL_VIDEODRIVER=offscreen WORKSHOP_SHOTS=docs build/<dir>/tests/test_spray --gtest_filter='*Screenshots*'
#include "support/screenshot_fixture.h"
#include "tests/spray/spray_fixture.h"

namespace {

class SprayScreenshots : public ScreenshotTest<SprayTest> {
 protected:
  // Sprays along the points and takes a picture with the finger still down at the end.
  void SprayAndShoot(const std::vector<glm::vec2>& points, const std::string& name) {
    std::vector<glm::vec2> path = points;
    const glm::vec2 last = path.back();
    path.pop_back();
    SprayAlong(path);
    const glm::vec2 at = *can->FocusFor(OnShell(last));
    Pointer("move", at);
    Frames(1);
    Pointer("down", at);
    Frames(8);
    Shot(name);
    Pointer("up", at);
    Frames(1);
  }
};

TEST_F(SprayScreenshots, FreePassMouldAndAFinishedTwoLayerStencil) {
  EnterSpray(game::Controller::XBox, true);
  Colour(5);
  SprayAlong(FromMiddle(Rows(4, -0.05f, 0.5f)));
  Colour(1);
  SprayAndShoot(FromMiddle(Rows(4, 0.5f, 1.05f)), "spray_free_pass.png");
  PressDone();
  WaitForPicker();
  Frames(2);
  Shot("spray_stencil_picker.png");
  ChooseStencil(StencilWithLayers(2));
  Colour(3);
  SprayAndShoot(Rows(5, -0.05f, 0.6f), "spray_mould.png");
  SprayAlong(Rows(4, 0.55f, 1.05f));
  PressDone();
  DragLeft(400, 12);
  WaitForPass();
  Colour(9);
  SprayAlong(Rows(9, -0.05f, 1.05f));
  PressDone();
  DragLeft(400, 12);
  Wait(1.2);
  Shot("spray_finished.png");
}

}  // namespace
