/*
 * Fixes the rotation convention and the arithmetic of parent and child transforms. The Euler tests
 * work on the conversion functions alone, first from angles to turned vectors, then from angles to
 * a quaternion and back. The last test needs a scene, because re-parenting changes both the
 * numbers in the transform and the object's place among the roots.
 */
#include <glm/gtc/epsilon.hpp>

#include "core_fixture.h"
#include "engine/core/math.h"

namespace {
// Compares component by component with an absolute tolerance. Angles get no wrap-around here:
// 359.999 against 0 fails.
void ExpectNear(glm::vec3 a, glm::vec3 b, const char* what, float eps = 1e-4f) {
  EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, eps)))
      << what << ": (" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y << "," << b.z << ")";
}
}  // namespace

TEST(EulerTest, TurnsFollowTheLeftHandedZThenXThenYConvention) {
  struct Case {
    glm::vec3 euler;
    glm::vec3 in, out;
  };
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},     // yaw right: forward turns to the right
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},    // pitch down: forward tips towards the ground
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},     // roll: right turns up
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},   // X first, then Y: the dive stays a dive
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},    // Z first, then Y: right went up, and stays up
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},    // Z then X: right -> up -> forward
  };
  // The two-angle rows tell the orders apart. With {90, 90, 0}, X first sends forward down and Y
  // leaves it there; Y first would send it right, and X would leave it at (1, 0, 0).
  for (const Case& c : cases) ExpectNear(eng::EulerToQuat(c.euler) * c.in, c.out, "rotated vector");
}

TEST(EulerTest, AnglesReadBackInZeroTo360) {
  // Pitch reads back within 90 degrees of level, so 158 becomes 180 - 158 = 22 with the other two
  // angles turned by 180. At -90, yaw and roll turn about the same axis, and the expected split
  // puts zero in both.
  const glm::vec3 cases[][2] = {
      {{-90, 0, 0}, {270, 0, 0}}, {{0, -30, 0}, {0, 330, 0}}, {{30, 45, 60}, {30, 45, 60}},
      {{0, 720, 0}, {0, 0, 0}},   {{158, 90, 90}, {22, 270, 270}}, {{58, 90, 90}, {58, 90, 90}},
  };
  for (const auto& c : cases) {
    const glm::vec3 back = eng::QuatToEuler(eng::EulerToQuat(c[0]));
    ExpectNear(back, c[1], "euler read-back", 1e-2f);
    // Whatever the read-back, it must describe the same rotation.
    const float dot = std::fabs(glm::dot(eng::EulerToQuat(back), eng::EulerToQuat(c[0])));
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(dot, 1.0f, 1e-5f);
  }
}

TEST_F(SceneTest, ReparentingKeepsTheWorldPlacementAndHierarchyComposes) {
  eng::GameObject& p = scene.CreateObject("P");
  eng::GameObject& c = scene.CreateObject("C");
  p.transform().SetPosition({10, 0, 0});
  p.transform().SetEulerAngles({0, 90, 0});
  p.transform().SetLocalScale({2, 2, 2});
  c.transform().SetPosition({10, 0, 4});
  c.transform().SetEulerAngles({0, 90, 0});
  c.transform().SetParent(&p.transform());
  ExpectNear(c.transform().position(), {10, 0, 4}, "world position kept");
  ExpectNear(c.transform().eulerAngles(), {0, 90, 0}, "world rotation kept");
  ExpectNear(c.transform().lossyScale(), {1, 1, 1}, "world scale kept");
  // The child is (0, 0, 4) away from the parent. Undoing the 90 degree yaw gives (-4, 0, 0), and
  // dividing by the scale of 2 gives (-2, 0, 0).
  ExpectNear(c.transform().localPosition(), {-2, 0, 0}, "local position under a turned, scaled parent");

  p.transform().SetPosition({0, 0, 0});
  ExpectNear(c.transform().position(), {0, 0, 4}, "child follows its parent");

  EXPECT_EQ(scene.roots().size(), 1u) << "a re-parented object leaves the root list";
  EXPECT_EQ(scene.Find("P/C"), &c);
  EXPECT_EQ(scene.Find("C"), nullptr);

  // With false the local numbers stay and the world placement changes: the local (-2, 0, 0) is now
  // the world position.
  c.transform().SetParent(nullptr, false);
  ExpectNear(c.transform().position(), {-2, 0, 0}, "local values kept when asked");
  EXPECT_EQ(c.transform().parent(), nullptr);
  EXPECT_EQ(scene.roots().size(), 2u);
  EXPECT_EQ(scene.Find("C"), &c) << "an object that loses its parent is found from the root again";
}
