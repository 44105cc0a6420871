// The character stage in the real scene: the bubble icon through refusals, accepting and the controller
// reset, and the queue moving on when the stage begins again after a delivery.
#include "customers_fixture.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "stages/clean/build/dirt_texture.h"
#include "stages/spray/build/spray_art.h"

using game::Controller;

namespace {

const char* kScreen = "UI/0 Character Screen";
const char* kAccept = "UI/0 Character Screen/Accept";
const char* kRefuse = "UI/0 Character Screen/Refuse";

class StageTest : public CustomersTest {
 protected:
  void SetUp() override {
    CustomersTest::SetUp();
    Seconds(0.5);
  }
  bool ScreenShown() { return Obj(kScreen).activeSelf(); }
  const eng::Texture* Icon() const { return stage->bubbleIcon->sprite.texture.get(); }
};

}  // namespace

TEST_F(StageTest, RefusingShowsTheNextModelsIconOnceTheQueueHasMovedAndTheModelsCycle) {
  stage->queuedControllers = {Controller::XBox, Controller::Playstation};
  EXPECT_TRUE(ScreenShown());
  EXPECT_EQ(Icon(), stage->xIcon.texture.get());
  eng::Transform* first = queue->characters[0];

  ASSERT_TRUE(Press(kRefuse));
  EXPECT_FALSE(ScreenShown());
  Seconds(3.6);
  EXPECT_FALSE(ScreenShown());
  EXPECT_EQ(Icon(), stage->xIcon.texture.get());
  Seconds(0.3);
  EXPECT_TRUE(ScreenShown());
  EXPECT_EQ(Icon(), stage->pIcon.texture.get());
  EXPECT_NE(queue->characters[0], first);

  ASSERT_TRUE(Press(kRefuse));
  Seconds(4.0);
  EXPECT_TRUE(ScreenShown());
  EXPECT_EQ(Icon(), stage->xIcon.texture.get());
  EXPECT_EQ(stage->currentQueuePosition, 0);
}

TEST_F(StageTest, AcceptingMakesTheModelCurrentSelectsStageOneAndResetsShellAndBase) {
  // Leave a former customer's look on every model: moved, turned, coloured buttons, opaque layers.
  for (eng::GameObject* o :
       {gm->xBox, gm->playStation, gm->nSwitch, gm->xBoxBase, gm->playStationBase, gm->nSwitchBase}) {
    o->transform().SetPosition(o->transform().position() + glm::vec3(0.5f, 1.0f, 0.2f));
    o->transform().SetEulerAngles({0, 0, 90});
  }
  for (eng::GameObject* o : {gm->xBoxBase, gm->playStationBase, gm->nSwitchBase}) {
    o->GetComponent<eng::MeshRenderer>()->material(0).SetColor("_Color", {1, 0, 0, 1});
  }
  for (eng::GameObject* o : {gm->xBox, gm->playStation, gm->nSwitch}) {
    eng::MeshRenderer& r = *o->GetComponent<eng::MeshRenderer>();
    for (size_t i = 1; i < r.materialCount(); ++i) r.material(i).SetColor({0, 1, 0, 1});
  }

  struct Row {
    Controller model;
    eng::GameObject* shell;
    eng::GameObject* base;
    glm::vec3 shellAt, baseAt;
    float yaw;
    game::Controller kit;
  } rows[] = {
      {Controller::XBox, gm->xBox, gm->xBoxBase, stage->startPos, stage->startPosB, 0.0f, game::Controller::XBox},
      {Controller::Playstation, gm->playStation, gm->playStationBase, stage->startPosP, stage->startPosPB, -90.0f,
       game::Controller::Playstation},
      {Controller::NintendoSwitch, gm->nSwitch, gm->nSwitchBase, stage->startPosS, stage->startPosSB, -90.0f,
       game::Controller::NintendoSwitch},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(game::ControllerName(r.model));
    gm->SelectStage(0);
    Seconds(4.0);  // the queue moves on after the stage begins again
    stage->queuedControllers = {r.model};
    stage->currentQueuePosition = 0;
    ASSERT_TRUE(Press(kAccept));
    EXPECT_EQ(gm->controller, r.model);
    EXPECT_EQ(gm->currentStageIndex(), 1);
    EXPECT_FALSE(ScreenShown());
    EXPECT_FALSE(queue->enabled());
    EXPECT_TRUE(r.shell->activeSelf());

    EXPECT_LT(glm::length(r.shell->transform().position() - r.shellAt), 1e-4f);
    EXPECT_LT(glm::length(r.base->transform().position() - r.baseAt), 1e-4f);
    for (eng::GameObject* o : {r.shell, r.base}) {
      const glm::vec3 e = o->transform().eulerAngles();
      EXPECT_LT(AngleGap(e.y, r.yaw), 0.01f);
      EXPECT_LT(AngleGap(e.x, stage->startEulers.x), 0.01f);
      EXPECT_LT(AngleGap(e.z, stage->startEulers.z), 0.01f);
    }
    const eng::Material& buttons = r.base->GetComponent<eng::MeshRenderer>()->sharedMaterial(0);
    EXPECT_EQ(buttons.GetColor("_Color"), stage->startColor);
    EXPECT_EQ(buttons.GetTexture("_Icon"), stage->startIcon);

    eng::MeshRenderer& shell = *r.shell->GetComponent<eng::MeshRenderer>();
    ASSERT_EQ(stage->xboxMats.size() + 1, shell.materialCount());
    for (size_t k = 0; k < stage->xboxMats.size(); ++k) {
      EXPECT_EQ(stage->xboxMats[k], shell.sharedMaterialPtr(k + 1));
      EXPECT_EQ(shell.sharedMaterial(k + 1).color(), glm::vec4(1, 1, 1, 0));
    }
    EXPECT_EQ(shell.sharedMaterial(0).color(), glm::vec4(1.0f));
    // The fresh paint surface is built 0.1 s later from the model's dirty start texture.
    eng::PaintableTexture& paint = *r.shell->GetComponent<eng::PaintableTexture>();
    EXPECT_EQ(stage->currentControllPaintable, &paint);
    Seconds(0.15);
    EXPECT_TRUE(paint.active());
    EXPECT_EQ(paint.sourceTexture(), scene::DirtTexture(r.kit));
    EXPECT_EQ(paint.activeSlot().index, 0);
    EXPECT_EQ(shell.sharedMaterial(0).mainTexture(), paint.texture());
  }
}

// Accepting a customer has the pictures the stages ahead show drawn on worker threads while the
// player scrapes, so that no stage draws them in its first frame: the sticker, the stencils' outlines
// and the other models' dirt (the model at the counter had its dirt drawn at start).
TEST_F(StageTest, AcceptingHasThePicturesOfTheStagesAheadDrawnAhead) {
  const std::shared_ptr<eng::Texture> badge =
      Obj("Stages/5 Stickers/Sticker Stamp").GetComponent<eng::DecalBrush>()->texture;
  ASSERT_NE(badge, nullptr);
  std::vector<std::shared_ptr<eng::Texture>> ahead = {badge};
  for (const Controller m : {Controller::XBox, Controller::Playstation, Controller::NintendoSwitch}) {
    ahead.push_back(scene::ShellOutlineTexture(m));
    if (m != gm->controller) ahead.push_back(scene::DirtTexture(m));
  }
  EXPECT_TRUE(scene::DirtTexture(gm->controller)->realized());
  for (const auto& t : ahead) EXPECT_FALSE(t->prepared()) << t->name;
  ASSERT_TRUE(Press(kAccept));
  for (const auto& t : ahead) EXPECT_TRUE(t->prepared()) << t->name;
}

TEST_F(StageTest, OnlyABeginAfterTheFirstMovesTheQueueAndAdvancesTheModel) {
  // Start-up was the first Begin: nobody moved, the first model is up.
  EXPECT_EQ(stage->currentQueuePosition, 0);
  eng::Transform* first = queue->characters[0];
  EXPECT_LT(glm::length(first->position() - queue->positions[0]->position()), 1e-4f);

  gm->SelectStage(1);
  gm->SelectStage(0);  // back from a delivery
  EXPECT_EQ(stage->currentQueuePosition, 1);
  EXPECT_FALSE(ScreenShown());
  Seconds(4.0);
  EXPECT_TRUE(ScreenShown());
  EXPECT_NE(queue->characters[0], first);
  EXPECT_EQ(Icon(), stage->pIcon.texture.get());
  EXPECT_EQ(game::GameManager::gameState, game::GameState::SelectCharacter);
}
