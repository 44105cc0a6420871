/*
 * Checks stage switching, model selection, the rating pop-up and state broadcasts, mostly on a
 * small hand-built scene and once through the real workshop's stage selector. Stage tests compare
 * a log of begin and done calls, so their order counts too. The game state and its listener list
 * are static and outlive a scene, so a test that adds listeners has to empty the list itself.
 */
#include "engine/core/math.h"
#include "game/game_manager.h"
#include "game/stage_selector.h"
#include "stage_flow_fixture.h"
#include "workshop_fixture.h"

using game::Controller;
using game::GameManager;
using game::GameState;

namespace {
// True when two rotations are the same turn (q and -q included).
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::fabs(glm::dot(a, b)) > 0.99999f; }
}  // namespace

TEST_F(StageFlowTest, StartUpBeginsStageZeroWithoutTurningTheLightOrEndingAnything) {
  const glm::quat lightAtBuild = gm().light->rotation();
  ASSERT_EQ(gm().stages.size(), 7u);
  EXPECT_EQ(gm().currentStage, gm().stages[0]);
  // No frame has been stepped yet, so this entry comes from building the scene alone.
  EXPECT_EQ(log, (std::vector<std::string>{"0:begin"}));
  EXPECT_EQ(GameManager::gameState, GameState::SelectCharacter);
  Seconds(2);
  EXPECT_TRUE(SameRotation(gm().light->rotation(), lightAtBuild));
}

TEST_F(StageFlowTest, SelectStageTurnsTheLightEndsTheRunningStageAndBeginsTheNext) {
  struct Case {
    int index;
    float pitch;
    std::vector<std::string> calls;
  };
  // The rows form a chain: each expects the done call of the stage the row above left running, and
  // the first relies on stage 0 from start-up. Moving or dropping a row changes what the next must
  // expect.
  const Case cases[] = {
      {1, 58, {"0:done", "1:begin"}},
      {1, 58, {"1:done", "1:begin"}},  // the same stage again: ended, then begun
      {0, 158, {"1:done", "0:begin"}},
      {6, 58, {"0:done", "6:begin"}},
      {0, 158, {"6:done", "0:begin"}},
  };
  for (const Case& c : cases) {
    log.clear();
    gm().SelectStage(c.index);
    EXPECT_EQ(log, c.calls) << "stage " << c.index;
    EXPECT_EQ(gm().currentStageIndex(), c.index);
    Seconds(1);
    EXPECT_TRUE(SameRotation(gm().light->rotation(), eng::EulerToQuat({c.pitch, 90, 90}))) << "stage " << c.index;
  }
}

TEST_F(StageFlowTest, SelectStageOutsideTheListKeepsTheRunningStage) {
  // Seven stages make 0 to 6 valid, so 7 is the first index past the end.
  gm().SelectStage(7);
  gm().SelectStage(-1);
  EXPECT_EQ(gm().currentStageIndex(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"0:begin"}));
}

TEST_F(StageFlowTest, SetControllerShowsOnlyThatModelsShellAndBase) {
  gm().xboxEnd1->SetActive(true);
  gm().SetController(Controller::XBox);
  gm().SetController(Controller::Playstation);
  EXPECT_FALSE(gm().xBox->activeSelf());
  EXPECT_FALSE(gm().xBoxBase->activeSelf());
  EXPECT_TRUE(gm().playStation->activeSelf());
  EXPECT_TRUE(gm().playStationBase->activeSelf());
  EXPECT_FALSE(gm().nSwitch->activeSelf());
  EXPECT_TRUE(gm().xboxEnd1->activeSelf()) << "finished models are not touched";
  EXPECT_EQ(gm().GetCurrentControllerTransform(), &gm().playStation->transform());
  EXPECT_EQ(gm().GetCurrentControllerTransformBase(), &gm().playStationBase->transform());
  EXPECT_EQ(gm().GetCurrentControllerTransformEnd1(), &gm().playStationEnd1->transform());

  // Written straight to the field, as 5 matches none of the models; the getters must answer null
  // rather than fall back to one.
  gm().controller = static_cast<Controller>(5);
  EXPECT_EQ(gm().GetCurrentControllerTransform(), nullptr);
  EXPECT_EQ(gm().GetCurrentControllerTransformBase(), nullptr);
  EXPECT_EQ(gm().GetCurrentControllerTransformEnd1(), nullptr);
  EXPECT_EQ(gm().GetCurrentControllerBaseMaterialmEnd1(), nullptr);
}

TEST_F(StageFlowTest, RateOpenOpensThePopUpOncePerInstallationAcrossRestarts) {
  EXPECT_FALSE(gm().ratePanel->activeSelf());
  gm().RateOpen();
  EXPECT_TRUE(gm().ratePanel->activeSelf());
  EXPECT_EQ(settings->GetInt("Rated"), 1);
  gm().ratePanel->SetActive(false);
  gm().RateOpen();
  EXPECT_FALSE(gm().ratePanel->activeSelf());
  // Six frames run the settings' end-of-frame hook before the scene is replaced; the settings
  // object survives the rebuild and carries the mark over.
  Seconds(0.1);
  Build();  // a restart on the same store
  gm().RateOpen();
  EXPECT_FALSE(gm().ratePanel->activeSelf());
}

TEST_F(StageFlowTest, ChangeStateStoresThenCallsEachSubscriptionInOrder) {
  std::vector<int> calls;
  auto listener = [&](GameState s) { calls.push_back(int(s)); };
  GameManager::onChangeState.push_back(listener);
  GameManager::onChangeState.push_back([&](GameState s) {
    EXPECT_EQ(GameManager::gameState, s) << "stored before listeners run";
    calls.push_back(100 + int(s));
  });
  // The same listener again: the list keeps duplicates, so one broadcast gives 7, 107, 7, and
  // repeating an unchanged state broadcasts once more.
  GameManager::onChangeState.push_back(listener);
  GameManager::ChangeState(GameState::Neutral);
  GameManager::ChangeState(GameState::Neutral);
  EXPECT_EQ(calls, (std::vector<int>{7, 107, 7, 7, 107, 7}));
  // The listeners hold references to this test's locals, so they must be gone from the static list
  // before the test returns.
  GameManager::onChangeState.clear();
  GameManager::ChangeState(GameState::Buttons);  // no listener: only stored
  EXPECT_EQ(GameManager::gameState, GameState::Buttons);
}

TEST_F(WorkshopTest, StageSelectorSwitchesStageAndHidesItself) {
  eng::GameObject& panel = Obj("UI/Stage Selector");
  panel.SetActive(true);
  panel.GetComponent<game::StageSelector>()->SelectStage(3);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(GameManager::instance->currentStageIndex(), 3);
  EXPECT_EQ(GameManager::gameState, GameState::TextureLiquid);
}
