#include "engine/render/renderer.h"
#include "ui_fixture.h"

// Without a screen size of its own the interface follows the renderer's, and a renderer made after the
// interface system is still found and fed.
TEST(UiRendererLink, TheInterfaceFollowsTheRenderersScreen) {
  eng::Scene scene;
  eng::UiSystemDesc desc = TestUiDesc({0, 0});
  eng::UiSystem ui(scene, desc);
  auto& c = scene.CreateObject("Canvas");
  auto& canvas = c.AddComponent<eng::Canvas>();
  eng::RendererDesc rd;
  rd.screenSize = {800, 600};
  eng::Renderer renderer(scene, rd);
  scene.FinishBuild();
  scene.Step(1.0 / 60.0);
  EXPECT_EQ(ui.screenSize(), glm::ivec2(800, 600));
  EXPECT_EQ(canvas.ScreenRect().max, glm::vec2(800, 600));
  renderer.SetScreenSize({600, 800});
  scene.Step(1.0 / 60.0);
  EXPECT_EQ(canvas.ScreenRect().max, glm::vec2(600, 800));
}

TEST(UiRendererLink, ARendererDestroyedFirstIsDroppedAndTheLastScreenKept) {
  eng::Scene scene;
  eng::UiSystem ui(scene, TestUiDesc({0, 0}));
  scene.CreateObject("Canvas").AddComponent<eng::Canvas>();
  scene.FinishBuild();
  {
    eng::RendererDesc rd;
    rd.screenSize = {640, 480};
    eng::Renderer renderer(scene, rd);
    scene.Step(1.0 / 60.0);
  }
  scene.Step(1.0 / 60.0);
  EXPECT_EQ(ui.screenSize(), glm::ivec2(640, 480));
}
