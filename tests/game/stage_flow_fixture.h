/*
 * Wires a game manager by hand to plain objects and lets its stages write to one shared log, which
 * tests compare as an ordered list. Build runs before each test and may be called again within
 * one: it drops the scene and clears the log but keeps the settings, which is how a restart is
 * imitated.
 */
#pragma once
// A small scene with only what the game manager works on: a light, seven recording stages, the three
// shells, bases and finished models, and a rating pop-up — so stage switching is tested on its own.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "game/game_manager.h"

// Records Begin and Done calls as "<index>:begin" / "<index>:done".
class RecordingStage : public eng::Component, public game::IGameStage {
 public:
  RecordingStage(std::vector<std::string>* log, int index) : log_(log), index_(index) {}
  void Begin() override { log_->push_back(std::to_string(index_) + ":begin"); }
  void Done() override { log_->push_back(std::to_string(index_) + ":done"); }

 private:
  std::vector<std::string>* log_;
  int index_;
};

class StageFlowTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;
  void SetUp() override { Build(); }
  void Build() {
    // The old scene goes first, so its manager is gone before the new one takes over the static
    // instance.
    scene_.reset();
    log.clear();
    scene_ = std::make_unique<eng::Scene>(1);
    eng::Scene& s = *scene_;
    eng::GameObject& light = s.CreateObject("Light");
    light.transform().SetEulerAngles({30, 0, 0});
    auto& gm = s.CreateObject("Managers").AddComponent<game::GameManager>();
    gm.settings = settings.get();
    gm.light = &light.transform();
    for (int i = 0; i < 7; ++i) {
      eng::GameObject& st = s.CreateObject("Stage " + std::to_string(i));
      st.AddComponent<RecordingStage>(&log, i);
      gm.stagesGO.push_back(&st);
    }
    eng::GameObject* objs[9];
    const char* names[9] = {"XBox", "Playstation", "NintendoSwitch", "XBox Base", "Playstation Base",
                            "NintendoSwitch Base", "XBox End", "Playstation End", "NintendoSwitch End"};
    for (int i = 0; i < 9; ++i) objs[i] = &s.CreateObject(names[i]);
    gm.xBox = objs[0];
    gm.playStation = objs[1];
    gm.nSwitch = objs[2];
    gm.xBoxBase = objs[3];
    gm.playStationBase = objs[4];
    gm.nSwitchBase = objs[5];
    gm.xboxEnd1 = objs[6];
    gm.playStationEnd1 = objs[7];
    gm.nSwitchEnd1 = objs[8];
    eng::GameObject& rate = s.CreateObject("Rate Panel");
    rate.SetActive(false);
    gm.ratePanel = &rate;
    eng::Settings* st = settings.get();
    s.AddPhaseHook(eng::FramePhase::AfterDestroy, [st] { st->EndFrame(); });
    // Must follow the wiring above: start-up begins stage 0 here, from the stage list just filled.
    s.FinishBuild();
  }
  void Seconds(double sec) {
    // Adding 0.5 rounds to the nearest frame: 0.1 s gives 6 steps, even if the division lands just
    // below 6.
    for (int i = 0; i < int(sec / kDt + 0.5); ++i) scene_->Step(kDt);
  }
  game::GameManager& gm() { return *game::GameManager::instance; }

  // Members are destroyed in reverse order, so the scene goes before the log its stages point at
  // and the settings its frame hook uses. Keep it declared last.
  std::vector<std::string> log;
  std::unique_ptr<eng::Settings> settings = eng::Settings::InMemory();
  std::unique_ptr<eng::Scene> scene_;
};
