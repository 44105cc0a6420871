// Camera projections: screen pixels (origin bottom-left) to world points at a depth, back again, and
// screen-point rays, for cameras placed and turned in the left-handed Y-up world.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The members are initialised in the order they are declared: object needs scene and camera needs
// object, so they must not be reordered.
class CameraTest : public ::testing::Test {
 protected:
  Scene scene;
  GameObject& object = scene.CreateObject("Main Camera");
  Camera& camera = object.AddComponent<Camera>();
  void SetUp() override {
    camera.fieldOfView = 60.0f;
    // No renderer exists in most of these tests, so the size is given by hand.
    camera.SetScreenSize({1280, 720});
    scene.FinishBuild();
  }
};

TEST_F(CameraTest, ScreenToWorldPointTable) {
  // At depth d the view reaches d * t up and d * t * a to the side. For the top-right corner at
  // depth 2, t is about 0.577 and a about 1.778, which gives (2.053, 1.155, 2).
  const float t = std::tan(glm::radians(30.0f));  // half the vertical field of view
  const float a = 1280.0f / 720.0f;
  struct Case {
    const char* what;
    glm::vec3 position, euler, screen, expected;
  };
  // The z of a screen point is the depth along the view axis, not the distance along the ray,
  // which is why the corners at depth 2 keep z = 2. Looking down from y = 10, depth 4 lands at y =
  // 6 and the top edge lies 4 * t, about 2.31, toward +Z.
  const Case cases[] = {
      {"centre at depth 5", {0, 0, 0}, {0, 0, 0}, {640, 360, 5}, {0, 0, 5}},
      {"top-right corner", {0, 0, 0}, {0, 0, 0}, {1280, 720, 2}, {2 * t * a, 2 * t, 2}},
      {"bottom-left corner", {0, 0, 0}, {0, 0, 0}, {0, 0, 2}, {-2 * t * a, -2 * t, 2}},
      {"moved camera", {1, 2, 3}, {0, 0, 0}, {640, 360, 4}, {1, 2, 7}},
      {"turned right 90 degrees looks along +X", {0, 0, 0}, {0, 90, 0}, {640, 360, 3}, {3, 0, 0}},
      {"turned right: screen right is -Z", {0, 0, 0}, {0, 90, 0}, {1280, 360, 1}, {1, 0, -t * a}},
      {"looking down: screen up is +Z", {0, 10, 0}, {90, 0, 0}, {640, 720, 4}, {0, 6, 4 * t}},
      {"depth 0 is the camera position", {5, 5, 5}, {30, 40, 0}, {100, 100, 0}, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one camera, so both position and angles are set each time and nothing
    // carries over from the case before.
    object.transform().SetPosition(c.position);
    object.transform().SetEulerAngles(c.euler);
    ExpectNear(camera.ScreenToWorldPoint(c.screen), c.expected);
    // And back: the screen point and the depth come out again (depth 0 has no screen point).
    if (c.screen.z > 0) ExpectNear(camera.WorldToScreenPoint(c.expected), c.screen, 2e-3f);
  }
}

TEST_F(CameraTest, ScreenPointRaysStartOnTheNearPlaneAndPassThroughEveryDepth) {
  object.transform().SetPosition({0, 3, -4});
  object.transform().SetEulerAngles({20, 10, 0});
  const glm::vec2 points[] = {{640, 360}, {0, 0}, {1280, 720}, {100, 650}};
  for (glm::vec2 p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    CameraRay ray = camera.ScreenPointToRay(p);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    ExpectNear(ray.origin, camera.ScreenToWorldPoint({p, camera.nearClip}));
    // Points of one pixel at different depths lie on one straight line, so the way from the near
    // plane to depth 10 must match the ray's direction.
    glm::vec3 far = camera.ScreenToWorldPoint({p, 10.0f});
    glm::vec3 toFar = glm::normalize(far - ray.origin);
    ExpectNear(toFar, ray.direction);
  }
  // The middle of a 1280 by 720 screen looks straight along the camera's forward axis.
  ExpectNear(camera.ScreenPointToRay({640, 360}).direction, object.transform().forward());
}

TEST_F(CameraTest, ScreenSizeFollowsTheRendererWhenThereIsOne) {
  EXPECT_EQ(camera.screenSize(), glm::ivec2(1280, 720));
  Renderer renderer(scene, {.screenSize = {720, 1280}});  // null backend: a portrait phone
  EXPECT_EQ(camera.screenSize(), glm::ivec2(720, 1280));
  // (360, 640) is the centre only of the portrait screen. Had the projection kept 1280 by 720,
  // this point would land off the axis.
  ExpectNear(camera.ScreenToWorldPoint({360, 640, 1}), {0, 0, 1});
}

// Hidden comes first but is inactive, and Aux is active but not marked main, so the search has to
// pass over both to reach Main.
TEST(CameraMain, IsTheFirstActiveEnabledMainCamera) {
  Scene scene;
  GameObject& hidden = scene.CreateObject("Hidden");
  hidden.AddComponent<Camera>();
  GameObject& aux = scene.CreateObject("Aux");
  aux.AddComponent<Camera>().isMain = false;
  GameObject& rig = scene.CreateObject("Rig");
  Camera& main = scene.CreateObject("Main", &rig).AddComponent<Camera>();
  hidden.SetActive(false);
  scene.FinishBuild();
  EXPECT_EQ(Camera::Main(scene), &main);
  rig.SetActive(false);
  EXPECT_EQ(Camera::Main(scene), nullptr);
}

}  // namespace
}  // namespace eng
