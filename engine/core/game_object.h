#pragma once
// A scene object: a name (unique among its siblings, so "A/B/C" names it), an active flag, a layer,
// a transform with children, and components. Made and destroyed only through its Scene.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace eng {

class Scene;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name, ObjectHandle handle)
      : scene_(&scene), name_(std::move(name)), handle_(handle), transform_(*this) {}
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  // Path from the scene root, "Parent/Child".
  std::string Path() const;
  ObjectHandle handle() const { return handle_; }
  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const;
  std::vector<GameObject*> children() const;
  // Descendant by relative path "B/C"; null if there is none.
  GameObject* FindChild(std::string_view path) const;

  int layer = 0;  // 0..31, matched against ray-cast masks

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Shows (true) or hides (false) the object and so its subtree.
  void SetActive(bool active);
  bool destroyed() const { return destroyed_; }

  // Adds a component. After the scene build its OnCreate/OnEnable run at once if the object is active.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : children()) {
      if (T* t = child->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (GameObject* child : children()) child->GetComponentsInChildren(out);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> c);

  Scene* scene_;
  std::string name_;
  ObjectHandle handle_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroyed_ = false;
};

}  // namespace eng
