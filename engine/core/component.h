#pragma once
// Behaviour attached to a scene object. The scene calls the lifecycle phases in this order:
// OnCreate once, when the object is first active in the hierarchy (at the end of the scene build for
// objects active then); OnEnable each time it becomes enabled and active (right after OnCreate the
// first time); OnStart once before its first update; OnUpdate / OnLateUpdate every frame while enabled
// and active; OnDisable whenever either stops holding; OnDestroy when its object is destroyed.
#include <memory>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace eng {

class GameObject;
class Scene;
class Transform;

class Component {
 public:
  Component() = default;
  Component(const Component&) = default;  // lets Clone() copy settings; the copy is attached afresh
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  // Enables or disables this component alone; its routines and tweens keep running.
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return live_; }

  // Starts a routine owned by this component (runs it to its first wait). It is stopped when the
  // object is deactivated or destroyed, not when only this component is disabled.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle h);
  void StopAllRoutines();

  // A copy for Scene::Instantiate; components that return null are not copied.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // Class name for tools (the driver's object listing).
  std::string TypeName() const;

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Scene;
  friend class GameObject;
  GameObject* object_ = nullptr;
  uint64_t order_ = 0;  // scene-build order, for calling phases in that order
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;  // enabled, active in the hierarchy and past OnEnable
  bool destroyed_ = false;
};

// Implements Clone() through the copy constructor: `class Foo : public Cloneable<Foo> {...}`.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace eng
