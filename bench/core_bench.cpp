// Frame costs of the engine core: component updates, tweens and routines.
#include <benchmark/benchmark.h>

#include "engine/core/scene.h"

namespace {

class Empty : public eng::Component {
 protected:
  // The empty body leaves the engine's own cost of reaching each component as the thing measured.
  void OnUpdate() override {}
};

class Sleeper : public eng::Component {
 public:
  // Never finishes: each resume runs straight to the next co_await, so the routine count stays
  // constant while frames are timed.
  eng::Routine Tick() {
    for (;;) co_await eng::NextFrame{};
  }
};

void BM_FrameWith1000EmptyUpdates(benchmark::State& state) {
  eng::Scene scene;
  for (int i = 0; i < 1000; ++i) scene.CreateObject("O" + std::to_string(i)).AddComponent<Empty>();
  scene.FinishBuild();
  for (auto _ : state) scene.Step(1.0 / 60.0);
}
BENCHMARK(BM_FrameWith1000EmptyUpdates)->Unit(benchmark::kMicrosecond);

void BM_FrameWith10000Tweens(benchmark::State& state) {
  eng::Scene scene;
  std::vector<eng::GameObject*> objs;
  for (int i = 0; i < 1000; ++i) objs.push_back(&scene.CreateObject("O" + std::to_string(i)));
  scene.FinishBuild();
  // Ten tweens per object, very long so they stay live for the whole run.
  for (int i = 0; i < 10000; ++i) {
    // Both 1000 and the choice of tween below go by parity, so an object gets ten tweens of one
    // kind: object 7 gets numbers 7, 1007 up to 9007, all odd and all moves, while object 8 gets
    // only rotations.
    eng::Transform& t = objs[size_t(i % 1000)]->transform();
    if (i % 2) {
      scene.tweens().Move(nullptr, t, glm::vec3(float(i), 1, 2), 1e6f);
    } else {
      scene.tweens().Rotate(nullptr, t, glm::vec3(10, float(i % 360), 0), 1e6f);
    }
  }
  // One frame runs before timing starts, so work done only on the tweens' first step stays out of
  // the result.
  scene.Step(1.0 / 60.0);
  for (auto _ : state) scene.Step(1.0 / 60.0);
  state.counters["tweens"] = double(scene.tweens().Count());
}
BENCHMARK(BM_FrameWith10000Tweens)->Unit(benchmark::kMicrosecond);

void BM_FrameResuming1000Routines(benchmark::State& state) {
  eng::Scene scene;
  auto& s = scene.CreateObject("S").AddComponent<Sleeper>();
  scene.FinishBuild();
  // All the routines belong to one component, which keeps the cost of updating many objects out of
  // the figure.
  for (int i = 0; i < 1000; ++i) s.StartRoutine(s.Tick());
  for (auto _ : state) scene.Step(1.0 / 60.0);
  state.counters["routines"] = double(scene.routines().Count());
}
BENCHMARK(BM_FrameResuming1000Routines)->Unit(benchmark::kMicrosecond);

}  // namespace
