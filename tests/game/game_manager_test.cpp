#include "engine/core/math.h"
#include "game/game_manager.h"
#include "game/placeholder_stage.h"
#include "game/stage_selector.h"
#include "workshop_fixture.h"

using game::Controller;
using game::GameManager;
using game::GameState;
using game::PlaceholderStage;

namespace {
PlaceholderStage& Stage(GameManager& gm, int i) { return *dynamic_cast<PlaceholderStage*>(gm.stages[size_t(i)]); }

// True when two rotations are the same turn (q and -q included).
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::fabs(glm::dot(a, b)) > 0.99999f; }
}  // namespace

TEST_F(WorkshopTest, StartUpBeginsStageZeroWithoutTurningTheLightOrEndingAnything) {
  GameManager& gm = *GameManager::instance;
  const glm::quat lightAtBuild = gm.light->rotation();
  ASSERT_EQ(gm.stages.size(), 7u);
  EXPECT_EQ(gm.currentStage, gm.stages[0]);
  EXPECT_EQ(Stage(gm, 0).begins, 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Stage(gm, i).dones, 0) << i;
  EXPECT_EQ(GameManager::gameState, GameState::SelectCharacter);
  Seconds(2);
  EXPECT_TRUE(SameRotation(gm.light->rotation(), lightAtBuild));
}

TEST_F(WorkshopTest, SelectStageTurnsTheLightEndsTheRunningStageAndBeginsTheNext) {
  GameManager& gm = *GameManager::instance;
  struct Case {
    int index;
    float pitch;
  };
  for (const Case c : {Case{1, 58}, Case{1, 58}, Case{0, 158}, Case{6, 58}, Case{0, 158}}) {
    const int before = gm.currentStageIndex();
    const int dones = Stage(gm, before).dones;
    const int begins = Stage(gm, c.index).begins;
    gm.SelectStage(c.index);
    EXPECT_EQ(Stage(gm, before).dones, dones + 1);
    EXPECT_EQ(Stage(gm, c.index).begins, begins + 1) << "the same stage again is ended, then begun";
    EXPECT_EQ(gm.currentStageIndex(), c.index);
    Seconds(1);
    EXPECT_TRUE(SameRotation(gm.light->rotation(), eng::EulerToQuat({c.pitch, 90, 90}))) << "stage " << c.index;
  }
}

TEST_F(WorkshopTest, SelectStageOutsideTheListKeepsTheRunningStage) {
  GameManager& gm = *GameManager::instance;
  gm.SelectStage(7);
  gm.SelectStage(-1);
  EXPECT_EQ(gm.currentStageIndex(), 0);
  EXPECT_EQ(Stage(gm, 0).dones, 0);
}

TEST_F(WorkshopTest, SetControllerShowsOnlyThatModelsShellAndBase) {
  GameManager& gm = *GameManager::instance;
  gm.xboxEnd1->SetActive(true);
  gm.SetController(Controller::XBox);
  gm.SetController(Controller::Playstation);
  EXPECT_FALSE(gm.xBox->activeSelf());
  EXPECT_FALSE(gm.xBoxBase->activeSelf());
  EXPECT_TRUE(gm.playStation->activeSelf());
  EXPECT_TRUE(gm.playStationBase->activeSelf());
  EXPECT_FALSE(gm.nSwitch->activeSelf());
  EXPECT_TRUE(gm.xboxEnd1->activeSelf()) << "finished models are not touched";
  EXPECT_EQ(gm.GetCurrentControllerTransform(), &gm.playStation->transform());
  EXPECT_EQ(gm.GetCurrentControllerTransformBase(), &gm.playStationBase->transform());
  EXPECT_EQ(gm.GetCurrentControllerTransformEnd1(), &gm.playStationEnd1->transform());

  gm.controller = static_cast<Controller>(5);
  EXPECT_EQ(gm.GetCurrentControllerTransform(), nullptr);
  EXPECT_EQ(gm.GetCurrentControllerTransformBase(), nullptr);
  EXPECT_EQ(gm.GetCurrentControllerTransformEnd1(), nullptr);
  EXPECT_EQ(gm.GetCurrentControllerBaseMaterialmEnd1(), nullptr);
}

TEST_F(WorkshopTest, RateOpenOpensThePopUpOncePerInstallationAcrossRestarts) {
  GameManager* gm = GameManager::instance;
  EXPECT_FALSE(gm->ratePanel->activeSelf());
  gm->RateOpen();
  EXPECT_TRUE(gm->ratePanel->activeSelf());
  EXPECT_EQ(settings->GetInt("Rated"), 1);
  gm->ratePanel->SetActive(false);
  gm->RateOpen();
  EXPECT_FALSE(gm->ratePanel->activeSelf());
  Frames(1);
  Build();  // a restart on the same store
  gm = GameManager::instance;
  gm->RateOpen();
  EXPECT_FALSE(gm->ratePanel->activeSelf());
}

TEST_F(WorkshopTest, ChangeStateStoresThenCallsEachSubscriptionInOrder) {
  std::vector<int> calls;
  auto listener = [&](GameState s) { calls.push_back(int(s)); };
  const size_t before = GameManager::onChangeState.size();
  GameManager::onChangeState.push_back(listener);
  GameManager::onChangeState.push_back([&](GameState s) {
    EXPECT_EQ(GameManager::gameState, s) << "stored before listeners run";
    calls.push_back(100 + int(s));
  });
  GameManager::onChangeState.push_back(listener);
  GameManager::ChangeState(GameState::Neutral);
  GameManager::ChangeState(GameState::Neutral);
  EXPECT_EQ(calls, (std::vector<int>{7, 107, 7, 7, 107, 7}));
  GameManager::onChangeState.resize(before);
}

TEST_F(WorkshopTest, StageSelectorSwitchesStageAndHidesItself) {
  eng::GameObject& panel = Obj("UI/Stage Selector");
  panel.SetActive(true);
  panel.GetComponent<game::StageSelector>()->SelectStage(3);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(GameManager::instance->currentStageIndex(), 3);
  EXPECT_EQ(GameManager::gameState, GameState::TextureLiquid);
}
