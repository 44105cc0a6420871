#pragma once
// The scene: owns every scene object and runs the frame. One frame, in order:
//   1 input (BeginFrame, then Input hooks)   2 Interface hooks (clicks, typing)
//   3 gesture recognisers (their handlers), then Gestures hooks
//   4 component starts, then updates          5 routines waiting on time / next frame / a condition
//   6 tweens                                  7 PreLateUpdate hooks, then late updates
//   8 Render hooks (paint flush, drawing)     9 end-of-frame routines, then EndOfFrame hooks
//  10 deferred destroys, then AfterDestroy hooks (stored settings commit)
// The object tree is never changed under an iteration: additions made during a phase join the next
// pass, destroys wait for step 10.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/input/gestures.h"
#include "engine/input/input.h"

namespace eng {

enum class FramePhase { Input, Interface, Gestures, PreLateUpdate, Render, EndOfFrame, AfterDestroy, Count };

class Scene {
 public:
  explicit Scene(uint64_t seed = 1);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // Destroys every object (OnDisable / OnDestroy as for Destroy).
  ~Scene();

  // Makes an object under `parent` (null: at the root). A name already taken among the siblings gets
  // " (n)" appended, so paths stay unique.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Copies `source` and its subtree under `parent`, with the same local placement, active flags and
  // layers; components are copied through Component::Clone().
  GameObject& Instantiate(const GameObject& source, GameObject* parent);
  // Marks the object and its subtree for destruction at the end of the frame.
  void Destroy(GameObject& object);
  // Removes one component: it is disabled and destroyed at once and freed at the end of the frame;
  // its object stays.
  void DestroyComponent(Component& component);

  GameObject* Get(ObjectHandle h) const;
  // Object by path from the root, "A/B/C"; null if there is none.
  GameObject* Find(std::string_view path) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Every object, depth first, parents before children.
  void ForEachObject(const std::function<void(GameObject&)>& fn) const;

  // Ends the scene build: OnCreate and OnEnable for every component of active objects, in build
  // order, then their OnStart. Until then adding components runs no phase.
  void FinishBuild();
  bool building() const { return building_; }

  // Runs one frame of dt seconds.
  void Step(double dt);

  const Time& time() const { return time_; }
  Input& input() { return input_; }
  // Touch gestures; recognisers registered here run at step 3 of every frame.
  GestureHost& gestures() { return gestures_; }
  TweenManager& tweens() { return tweens_; }
  RoutineScheduler& routines() { return routines_; }
  Random& random() { return random_; }

  // Engine modules attach their worlds (renderer, physics, painting, audio, interface) here, so the
  // core knows none of them. The scene does not own services.
  template <class T>
  void SetService(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* GetService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  void AddPhaseHook(FramePhase phase, std::function<void()> fn);

  // Counters for tools and benchmarks.
  size_t objectCount() const { return objectCount_; }
  size_t liveComponentCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct Slot {
    std::unique_ptr<GameObject> object;
    uint32_t generation = 1;
  };

  std::string UniqueChildName(GameObject* parent, std::string name) const;
  void OnAttached(Component& c);
  void ActivateTree(GameObject& root);
  void DeactivateTree(GameObject& root);
  void MakeLive(Component& c);
  void MakeDead(Component& c);
  void RunStarts();
  void RunLive(void (Component::*phase)());
  void RunHooks(FramePhase phase);
  void ProcessDestroys();
  void DestroyNow(GameObject& object);
  void FreeTree(GameObject& object);
  void CompactLive();
  void Reparented(GameObject& object, bool wasRoot, bool isRoot);
  void InsertLive(Component& c);
  void MergeAdded();

  std::vector<Slot> slots_{1};
  std::vector<uint32_t> free_;
  std::vector<GameObject*> roots_;
  size_t objectCount_ = 0;

  bool building_ = true;
  uint64_t nextOrder_ = 1;
  std::vector<Component*> live_;     // sorted by build order; null entries wait for compaction
  std::vector<Component*> addLive_;  // made live during an iteration
  std::vector<Component*> toStart_;
  int iterating_ = 0;
  bool needsCompact_ = false;
  std::vector<ObjectHandle> destroyQueue_;
  std::vector<std::pair<ObjectHandle, Component*>> componentQueue_;

  Time time_;
  Input input_;
  GestureHost gestures_;  // declared after input_, destroyed after the objects whose recognisers it runs
  Random random_;
  RoutineScheduler routines_;
  TweenManager tweens_{*this};
  std::unordered_map<std::type_index, void*> services_;
  std::vector<std::function<void()>> hooks_[size_t(FramePhase::Count)];
};

}  // namespace eng
