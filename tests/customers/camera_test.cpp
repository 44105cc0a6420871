// The camera rig: each broadcast flies the camera to its viewpoint within a second.
#include "customers_fixture.h"
#include "engine/core/math.h"
#include "game/camera_controller.h"

using game::GameManager;
using game::GameState;

namespace {

// The dot product is the cosine of half the angle between the two, so this limit allows about half
// a degree. The absolute value makes a quaternion equal its negative.
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::fabs(glm::dot(a, b)) > 0.99999f; }

class CameraTest : public CustomersTest {
 protected:
  void SetUp() override {
    CustomersTest::SetUp();
    // Longer than a flight, so none begun at start-up is still writing to the camera when it is
    // placed below.
    Seconds(1.2);
    rig = camera->gameObject().GetComponent<game::CameraController>();
    ASSERT_NE(rig, nullptr);
    // Start each flight from somewhere none of the viewpoints is.
    camera->SetPosition({0.3f, 2.0f, -2.0f});
    camera->SetEulerAngles({30, 40, 5});
  }
  game::CameraController* rig = nullptr;
};

}  // namespace

TEST_F(CameraTest, EachStateEndsAtItsViewpointAfterOneSecond) {
  struct Row {
    GameState state;
    eng::Transform* marker;
    // Whether the flight also takes on the marker's rotation; if false, the camera must keep the
    // one it had.
    bool rotates;
  } rows[] = {
      {GameState::SelectCharacter, rig->characterPosition, true},
      {GameState::CleanController, rig->cleanPosition, true},
      {GameState::DipColors, rig->dipPosition, true},
      {GameState::TextureLiquid, rig->textureDipPosition, false},
      {GameState::SprayController, rig->sprayPosition, false},
      {GameState::StickerController, rig->stickerPosition, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(game::GameStateName(r.state));
    // Placed afresh for each row, as the previous flight ended at another viewpoint. This also
    // gives the rows that do not rotate a rotation of their own to keep.
    camera->SetPosition({0.3f, 2.0f, -2.0f});
    camera->SetEulerAngles({30, 40, 5});
    const glm::quat before = camera->rotation();
    GameManager::ChangeState(r.state);
    Seconds(0.5);
    EXPECT_GT(glm::length(camera->position() - r.marker->position()), 1e-3f);  // still on the way
    // 1.05 s in all, a little past the one-second flight to allow for whole frames.
    Seconds(0.55);
    EXPECT_LT(glm::length(camera->position() - r.marker->position()), 1e-4f);
    EXPECT_TRUE(SameRotation(camera->rotation(), r.rotates ? r.marker->rotation() : before));
  }
}

TEST_F(CameraTest, NeutralLeavesTheCameraExactlyWhereItIs) {
  const glm::vec3 p = camera->position();
  const glm::quat q = camera->rotation();
  GameManager::ChangeState(GameState::Neutral);
  Seconds(1.5);
  // Compared exactly: even a flight back to the same pose could leave rounding behind.
  EXPECT_EQ(camera->position(), p);
  EXPECT_EQ(camera->rotation(), q);
}

TEST_F(CameraTest, ButtonsSlidesAlongXInFrontOfTheShellAndLevelsThePitch) {
  const glm::vec3 p = camera->position();
  const glm::vec3 e = camera->eulerAngles();
  const float shellX = gm->GetCurrentControllerTransform()->position().x;
  GameManager::ChangeState(GameState::Buttons);
  Seconds(1.05);
  // Only x and pitch change. The camera stops presentDistance short of the shell on the x axis,
  // and from (30, 40, 5) it turns to (0, 40, 5), keeping yaw and roll.
  EXPECT_NEAR(camera->position().x, shellX - rig->presentDistance, 1e-4f);
  EXPECT_FLOAT_EQ(camera->position().y, p.y);
  EXPECT_FLOAT_EQ(camera->position().z, p.z);
  EXPECT_TRUE(SameRotation(camera->rotation(), eng::EulerToQuat({0.0f, e.y, e.z})));
}

TEST_F(CameraTest, TwoSelectCharacterBroadcastsWithinASecondEndAtTheCounterView) {
  GameManager::ChangeState(GameState::SelectCharacter);
  // The second flight starts while the first has 0.6 s to go, so both drive the camera for a
  // while. At 1.5 s both are over, and the overlap must leave no offset in position or rotation.
  Seconds(0.4);
  GameManager::ChangeState(GameState::SelectCharacter);
  Seconds(1.1);
  EXPECT_LT(glm::length(camera->position() - rig->characterPosition->position()), 1e-4f);
  EXPECT_TRUE(SameRotation(camera->rotation(), rig->characterPosition->rotation()));
}
