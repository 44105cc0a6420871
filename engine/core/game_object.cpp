/*
 * Answers path, parent and activity queries by walking the transform tree, and turns changes of
 * the active and enabled flags into scene calls. The setters store the flag first; during the
 * scene build they stop there, and afterwards the scene carries out the change. Routine calls on a
 * component go to the scene's scheduler with that component as the owner.
 */
#include "engine/core/game_object.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace eng {

std::string GameObject::Path() const {
  std::string path = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) {
    path = t->gameObject().name() + "/" + path;
  }
  return path;
}

GameObject* GameObject::parent() const {
  return transform_.parent() ? &transform_.parent()->gameObject() : nullptr;
}

std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> out;
  out.reserve(transform_.children().size());
  for (Transform* t : transform_.children()) out.push_back(&t->gameObject());
  return out;
}

// Matches one path segment per pass against direct children, inactive ones included, and takes the
// first with that name. An empty path returns this object itself, and "B/" ends at B because
// nothing is left after the slash.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (Transform* t : at->transform_.children()) {
      if (t->gameObject().name() == part) {
        next = &t->gameObject();
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(at);
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent()) {
    if (!o->active_) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == active_) return;
  // Must be read before the flag changes. Under an inactive parent it is false, so hiding this
  // object only stores the flag and the scene is not told.
  const bool wasActive = activeInHierarchy();
  active_ = active;
  if (scene_->building()) return;
  if (active && activeInHierarchy()) {
    scene_->ActivateTree(*this);
  } else if (!active && wasActive) {
    scene_->DeactivateTree(*this);
  }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // The owner has to be set before the scene is notified, because transform() and scene() on the
  // component dereference it.
  c->object_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  scene_->OnAttached(ref);
}

// --- Component ---------------------------------------------------------------------------------

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Scene& s = scene();
  if (s.building() || destroyed_) return;
  if (enabled && object_->activeInHierarchy()) {
    s.MakeLive(*this);
  } else if (!enabled && live_) {
    // Only a component that is live is taken down; one on an inactive object just keeps the new
    // flag.
    s.MakeDead(*this);
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  Scene& s = scene();
  return s.routines().Start(this, std::move(routine), s.time().time, s.time().frameCount);
}

void Component::StopRoutine(RoutineHandle h) { scene().routines().Stop(h); }
void Component::StopAllRoutines() { scene().routines().StopAll(this); }

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // The demangler allocates its result with malloc, so it is released with free once the name has
  // been copied; after a failure the pointer is null, which free accepts.
  std::free(demangled);
  // Drop namespaces: "eng::Camera" reads as "Camera".
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace eng
