// What the customers show: the counter holds the model the customer in front asks for, the couch
// copies face the camera with the player's work on them, and the handed-back controller leaves the
// picture once the customers hold their copies.
#include <string>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "customers/character_queue.h"
#include "customers/character_stage.h"
#include "engine/render/camera.h"
#include "game/game_manager.h"
#include "stages/buttons/button_stage.h"
#include "support/headless_game.h"

namespace {

using game::Controller;

class CounterAndCouchTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    Frames(2);
    gm = game::GameManager::instance;
    stage = Obj("Stages/0 Character").GetComponent<customers::CharacterStage>();
    queue = Obj("Customers").GetComponent<customers::CharacterQueue>();
  }
  // The models whose shell is shown, as a text such as "XBox".
  std::string ShownModels() {
    std::string shown;
    for (Controller c : {Controller::XBox, Controller::Playstation, Controller::NintendoSwitch}) {
      game::Controller keep = gm->controller;
      gm->controller = c;
      const bool on = gm->GetCurrentControllerTransform()->gameObject().activeSelf();
      gm->controller = keep;
      if (on) shown += std::string(shown.empty() ? "" : "+") + game::ControllerName(c);
    }
    return shown;
  }
  Controller Asked() { return stage->queuedControllers[size_t(stage->currentQueuePosition)]; }

  game::GameManager* gm = nullptr;
  customers::CharacterStage* stage = nullptr;
  customers::CharacterQueue* queue = nullptr;
};

TEST_F(CounterAndCouchTest, TheCounterShowsTheModelInTheBubbleThroughRefusals) {
  for (int refusal = 0; refusal < 4; ++refusal) {
    SCOPED_TRACE("after " + std::to_string(refusal) + " refusals");
    EXPECT_EQ(ShownModels(), game::ControllerName(Asked()));
    EXPECT_EQ(gm->controller, Asked());
    ASSERT_TRUE(Press("UI/0 Character Screen/Refuse"));
    Seconds(4.0);  // the next customer has come up and asks
  }
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  EXPECT_EQ(ShownModels(), game::ControllerName(gm->controller));
}

TEST_F(CounterAndCouchTest, CouchCopiesFaceTheCameraAndTheHandedBackShellLeavesThePicture) {
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  Seconds(0.5);
  gm->SelectStage(game::kButtonStage);
  Seconds(1.8);
  eng::Transform* shell = gm->GetCurrentControllerTransform();
  eng::Transform* base = gm->GetCurrentControllerTransformBase();
  ASSERT_TRUE(Press("UI/6 Buttons Screen/Done"));
  Seconds(0.75 + 3.2);  // presentation, couch scene, the camera at the couch shot
  const eng::Camera* cam = eng::Camera::Main(scene());
  ASSERT_NE(cam, nullptr);
  for (eng::ObjectHandle h : {queue->controller1, queue->controller2}) {
    eng::GameObject* copy = scene().Get(h);
    ASSERT_NE(copy, nullptr);
    const glm::vec3 toCamera = glm::normalize(cam->transform().position() - copy->transform().position());
    const glm::mat3 world(copy->transform().localToWorld());
    const glm::vec3 face = glm::normalize(world[1]);  // the controller's face: buttons and decoration
    EXPECT_GT(glm::dot(face, toCamera), 0.7f) << copy->Path() << " shows its face to the camera";
    EXPECT_GT(glm::determinant(world), 0.0f) << copy->Path() << " is not drawn mirrored";
  }
  EXPECT_TRUE(shell->gameObject().activeInHierarchy()) << "still there during the celebration";
  Seconds(3.0);  // the coins, the next customer
  EXPECT_FALSE(shell->gameObject().activeInHierarchy()) << "the handed-back shell is no longer shown";
  EXPECT_FALSE(base->gameObject().activeInHierarchy());
  EXPECT_EQ(shell->parent(), nullptr);
  EXPECT_EQ(base->parent(), nullptr);
  Seconds(4.0);  // the next customer stands at the counter with their model
  EXPECT_EQ(ShownModels(), game::ControllerName(Asked()));
}

// After a hand-back the counter holds the next customer's model alone, lying as its bubble picture
// shows it: grips toward the player. (Turned for the clean stage, the Playstation's U shape read from
// the counter as a second controller standing behind the first.) The same when the player accepts the
// next customer at once, and when the developer's shortcut hands the controller back mid-seat.
TEST_F(CounterAndCouchTest, AfterAHandBackTheCounterHoldsTheNextModelAloneLyingAsItsBubbleShowsIt) {
  auto gripsTowardThePlayer = [&] {
    const eng::Camera* cam = eng::Camera::Main(scene());
    const eng::Transform* shell = gm->GetCurrentControllerTransform();
    glm::vec3 toCamera = -cam->transform().forward();
    toCamera.y = 0.0f;
    const glm::vec3 grips = glm::mat3(shell->localToWorld()) * glm::vec3(0, 0, -1);  // the model's grips
    return glm::dot(glm::normalize(grips), glm::normalize(toCamera));
  };
  struct Visit {
    const char* how;
    bool shortcutMidSeat;
  };
  for (const Visit v : {Visit{"a hand-back", false}, Visit{"the shortcut mid-seat", true}}) {
    SCOPED_TRACE(v.how);
    ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
    Seconds(0.5);
    gm->SelectStage(game::kButtonStage);
    if (v.shortcutMidSeat) {
      Seconds(0.3);
      Obj("Stages/6 Buttons").GetComponent<buttons::ButtonStage>()->End();
    } else {
      Seconds(1.8);
      ASSERT_TRUE(Press("UI/6 Buttons Screen/Done"));
    }
    Seconds(7.0);  // the delivery ends: coins, the rating pop-up, stage 0
    if (Obj("UI/Rate Panel/Card/Close").activeInHierarchy()) {
      ASSERT_TRUE(Press("UI/Rate Panel/Card/Close"));
    }
    // Frame by frame while the queue moves on, until the next customer asks and at once is accepted.
    for (int f = 0; f < 300 && !Obj("UI/0 Character Screen").activeInHierarchy(); ++f) {
      Frames(1);
      const std::string shown = ShownModels();
      ASSERT_TRUE(shown.empty() || shown == game::ControllerName(Asked())) << shown << " at frame " << f;
    }
    ASSERT_TRUE(Obj("UI/0 Character Screen").activeInHierarchy());
    EXPECT_EQ(ShownModels(), game::ControllerName(Asked()));
    EXPECT_GT(gripsTowardThePlayer(), 0.97f) << game::ControllerName(Asked()) << " lies turned on the counter";
    ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
    for (int f = 0; f < 150; ++f) {
      Frames(1);
      ASSERT_EQ(ShownModels(), game::ControllerName(gm->controller)) << "frame " << f << " of the clean stage";
    }
    gm->SelectStage(0);
    Seconds(4.5);
  }
}

// Accepted while the line still moves on (the developer key N walks it on with the choices up), the
// customer's controller stays as the clean stage turned it and the choices stay away when the walk ends.
TEST_F(CounterAndCouchTest, AnAcceptWhileTheLineMovesOnIsNotUndoneWhenTheWalkEnds) {
  stage->queuedControllers = {Controller::Playstation};
  stage->currentQueuePosition = 0;
  ASSERT_TRUE(Press("UI/0 Character Screen/Refuse"));
  Seconds(4.0);  // the Playstation lies on the counter
  ASSERT_TRUE(Command(R"({"cmd":"key","key":"N","action":"tap"})").value("ok", false));
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  const float cleanYaw = gm->GetCurrentControllerTransform()->eulerAngles().y;
  for (int f = 0; f < 300; ++f) {
    Frames(1);
    ASSERT_FALSE(Obj("UI/0 Character Screen").activeSelf()) << "frame " << f;
    ASSERT_NEAR(gm->GetCurrentControllerTransform()->eulerAngles().y, cleanYaw, 0.01f) << "frame " << f;
  }
}

}  // namespace
