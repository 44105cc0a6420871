#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"

// Records lifecycle calls as "name:phase" into a shared log.
class Recorder : public eng::Component {
 public:
  Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void Note(const std::string& what) { log_->push_back(name_ + ":" + what); }

 protected:
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnStart() override { Note("start"); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class SceneTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(kDt);
  }
  std::vector<std::string> log;  // declared first: components still write to it while the scene goes away
  eng::Scene scene;
};
