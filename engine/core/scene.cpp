/*
 * Creates, finds, copies and destroys scene objects, and takes their components through creation,
 * enabling, start, frame updates and destruction. Objects live in slots reached by index and
 * generation, while roots_ and the transforms' child lists form the tree. live_ holds the running
 * components sorted by order_; changes made during a pass wait in addLive_ or leave null holes, so
 * the positions being walked hold still. FinishBuild has to come before the first Step, and Step
 * ends by freeing what Destroy and DestroyComponent queued.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/log.h"

namespace eng {

Scene::Scene(uint64_t seed) : random_(seed) {}

Scene::~Scene() {
  // Tear down like a destroy of every root, so components get their OnDisable / OnDestroy.
  const std::vector<GameObject*> roots = roots_;
  // Walks a copy, because DestroyNow erases the object from roots_.
  for (GameObject* r : roots) DestroyNow(*r);
}

std::string Scene::UniqueChildName(GameObject* parent, std::string name) const {
  auto taken = [&](const std::string& n) {
    // FindChild follows paths too, as Find relies on, so a name holding '/' could match a deeper
    // object and is not counted as a sibling.
    if (parent) return parent->FindChild(n) != nullptr && n.find('/') == std::string::npos;
    for (const GameObject* r : roots_) {
      if (r->name() == n) return true;
    }
    return false;
  };
  if (!taken(name)) return name;
  for (int i = 1;; ++i) {
    // With "Coin" and "Coin (1)" present, a new "Coin" becomes "Coin (2)".
    std::string candidate = name + " (" + std::to_string(i) + ")";
    if (!taken(candidate)) return candidate;
  }
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  ENG_ASSERT(name.find('/') == std::string::npos, "object names cannot hold '/': it separates path parts");
  const uint32_t index = AcquireSlot(slots_, free_);
  Slot& slot = slots_[index];
  slot.object = std::make_unique<GameObject>(*this, UniqueChildName(parent, std::move(name)),
                                             ObjectHandle{index, slot.generation});
  GameObject& obj = *slot.object;
  ++objectCount_;
  // The object starts as a root even when a parent is given; SetParent then reports the change
  // through Reparented, which takes it out of roots_ again. Its name was settled before this, so
  // it cannot clash with itself.
  roots_.push_back(&obj);
  if (parent) obj.transform().SetParent(&parent->transform(), false);
  return obj;
}

GameObject* Scene::Get(ObjectHandle h) const {
  if (!h || h.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[h.index];
  // Slots are reused, so the index alone proves nothing: a handle whose generation differs from
  // the slot's counts as gone.
  if (!s.object || s.generation != h.generation) return nullptr;
  return s.object.get();
}

GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (GameObject* r : roots_) {
    if (r->name() != head) continue;
    if (slash == std::string_view::npos) return r;
    // For "A/B/C" the root "A" is matched here and "B/C" is left to FindChild. The first root with
    // that name decides; later ones are not tried.
    return r->FindChild(path.substr(slash + 1));
  }
  return nullptr;
}

// The walk iterates roots_ and the child lists directly, so fn must not add, remove or re-parent
// objects.
void Scene::ForEachObject(const std::function<void(GameObject&)>& fn) const {
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    fn(o);
    for (Transform* c : o.transform().children()) walk(c->gameObject());
  };
  for (GameObject* r : roots_) walk(*r);
}

GameObject& Scene::Instantiate(const GameObject& source, GameObject* parent) {
  GameObject& copy = CreateObject(source.name(), parent);
  copy.layer = source.layer;
  copy.active_ = source.active_;
  Transform& t = copy.transform();
  t.SetLocalPosition(source.transform().localPosition());
  t.SetLocalRotation(source.transform().localRotation());
  t.SetLocalScale(source.transform().localScale());
  // Children first, so components that look for them at creation find them.
  const bool wasBuilding = building_;
  // While building_ is set, OnAttached only hands out order numbers. Nested copies therefore run
  // no callbacks until the outermost call activates the finished tree, or until FinishBuild does
  // if the scene itself is still being built.
  building_ = true;
  for (Transform* c : source.transform().children()) Instantiate(c->gameObject(), &copy);
  for (const auto& c : source.components()) {
    std::unique_ptr<Component> clone = c->Clone();
    if (!clone) continue;
    clone->object_ = nullptr;
    // The clone goes through its own lifecycle from the beginning, whatever stage the source has
    // reached; only enabled_ carries over.
    clone->created_ = clone->started_ = clone->live_ = clone->destroyed_ = false;
    clone->enabled_ = c->enabled_;
    copy.Attach(std::move(clone));
  }
  building_ = wasBuilding;
  if (!building_ && copy.activeInHierarchy()) ActivateTree(copy);
  return copy;
}

// Only flags and queues the object, so references to it hold until ProcessDestroys. The flag keeps
// a second call from queueing it twice.
void Scene::Destroy(GameObject& object) {
  if (object.destroyed_) return;
  object.destroyed_ = true;
  destroyQueue_.push_back(object.handle());
}

void Scene::DestroyComponent(Component& c) {
  if (c.destroyed_) return;
  routines_.StopAll(&c);
  MakeDead(c);
  if (c.created_) c.OnDestroy();
  c.destroyed_ = true;
  // Stops routines that OnDisable or OnDestroy started after the first stop.
  routines_.StopAll(&c);
  // The component is freed in ProcessDestroys, and a pointer left in toStart_ would outlive it.
  toStart_.erase(std::remove(toStart_.begin(), toStart_.end(), &c), toStart_.end());
  componentQueue_.emplace_back(c.object_->handle(), &c);
}

void Scene::AddPhaseHook(FramePhase phase, std::function<void()> fn) { hooks_[size_t(phase)].push_back(std::move(fn)); }

void Scene::RunHooks(FramePhase phase) {
  auto& list = hooks_[size_t(phase)];
  for (size_t i = 0; i < list.size(); ++i) list[i]();
}

size_t Scene::liveComponentCount() const {
  size_t n = addLive_.size();
  for (const Component* c : live_) n += c ? 1 : 0;
  return n;
}

// --- lifecycle ------------------------------------------------------------------------------------

void Scene::OnAttached(Component& c) {
  // Numbered before the early returns, so components that are created later still keep their place
  // in the attach order.
  c.order_ = nextOrder_++;
  if (building_) return;
  if (!c.object_->activeInHierarchy()) return;
  c.created_ = true;
  c.OnCreate();
  if (c.enabled_ && c.object_->activeInHierarchy() && !c.destroyed_) MakeLive(c);
}

void Scene::MakeLive(Component& c) {
  if (c.live_ || c.destroyed_) return;
  if (!c.created_) {
    c.created_ = true;
    c.OnCreate();
    // OnCreate may have disabled or destroyed the component, or deactivated its object; then it
    // must not go live.
    if (c.destroyed_ || !c.enabled_ || !c.object_->activeInHierarchy()) return;
  }
  c.live_ = true;
  if (iterating_ > 0) {
    addLive_.push_back(&c);
  } else {
    InsertLive(c);
  }
  if (!c.started_) toStart_.push_back(&c);
  c.OnEnable();
}

void Scene::MakeDead(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  auto it = std::find(live_.begin(), live_.end(), &c);
  // The entry is blanked, not erased: erasing would shift later entries under RunLive's index and
  // make it skip one.
  if (it != live_.end()) {
    *it = nullptr;
    needsCompact_ = true;
  }
  addLive_.erase(std::remove(addLive_.begin(), addLive_.end(), &c), addLive_.end());
  c.OnDisable();
}

void Scene::Reparented(GameObject& object, bool wasRoot, bool isRoot) {
  // A move from one parent to another leaves the root list alone.
  if (wasRoot == isRoot) return;
  if (wasRoot) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
  } else {
    roots_.push_back(&object);
  }
}

void Scene::InsertLive(Component& c) {
  // Null holes would break the binary search: compact first.
  if (needsCompact_) CompactLive();
  // Among orders 1, 2 and 5, a component of order 3 lands before 5, so one that is enabled again
  // returns to its old place.
  auto it = std::lower_bound(live_.begin(), live_.end(), c.order_,
                             [](const Component* a, uint64_t order) { return a->order_ < order; });
  live_.insert(it, &c);
}

void Scene::MergeAdded() {
  std::vector<Component*> added;
  added.swap(addLive_);
  for (Component* c : added) {
    if (c->live_) InsertLive(*c);
  }
  if (needsCompact_) CompactLive();
}

void Scene::CompactLive() {
  live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
  needsCompact_ = false;
}

void Scene::ActivateTree(GameObject& root) {
  if (!root.activeInHierarchy()) return;
  // Loops by index because OnCreate may add components to this object. One already created or live
  // is not run twice, thanks to created_ and the test in MakeLive.
  for (size_t i = 0; i < root.components_.size(); ++i) {
    Component& c = *root.components_[i];
    if (c.destroyed_) continue;
    if (!c.created_) {
      c.created_ = true;
      c.OnCreate();
    }
    if (c.enabled_ && root.activeInHierarchy()) MakeLive(c);
  }
  const std::vector<GameObject*> kids = root.children();
  for (GameObject* k : kids) {
    if (k->active_) ActivateTree(*k);
  }
}

// Leaves created_ and started_ as they are, so a later activation brings OnEnable but no second
// OnCreate or OnStart. Children whose own flag is off are skipped with their subtrees.
void Scene::DeactivateTree(GameObject& root) {
  for (size_t i = 0; i < root.components_.size(); ++i) {
    Component& c = *root.components_[i];
    routines_.StopAll(&c);
    MakeDead(c);
  }
  const std::vector<GameObject*> kids = root.children();
  for (GameObject* k : kids) {
    if (k->active_) DeactivateTree(*k);
  }
}

void Scene::FinishBuild() {
  ENG_ASSERT(building_, "FinishBuild runs once, after the scene is built");
  building_ = false;
  // Every component in build order, whatever object it sits on.
  std::vector<Component*> all;
  // Pointers are gathered first, since OnCreate may change the tree. They stay valid through the
  // loop because destroyed components and objects are only freed in ProcessDestroys.
  ForEachObject([&](GameObject& o) {
    for (auto& c : o.components_) all.push_back(c.get());
  });
  std::sort(all.begin(), all.end(), [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  for (Component* c : all) {
    if (c->destroyed_ || !c->object_->activeInHierarchy()) continue;
    if (!c->created_) {
      c->created_ = true;
      c->OnCreate();
    }
    if (c->enabled_ && c->object_->activeInHierarchy()) MakeLive(*c);
  }
  RunStarts();
}

void Scene::RunStarts() {
  // Starts may make more components live; they start in the same pass.
  for (size_t i = 0; i < toStart_.size(); ++i) {
    Component* c = toStart_[i];
    // A component disabled and enabled again before its start is listed twice; started_ makes the
    // second entry a no-op.
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    c->OnStart();
  }
  toStart_.clear();
}

// --- the frame ------------------------------------------------------------------------------------

void Scene::RunLive(void (Component::*phase)()) {
  // Components made live during the pass join after it; those that die are skipped (null or not live).
  ++iterating_;
  for (size_t i = 0; i < live_.size(); ++i) {
    Component* c = live_[i];
    // A component made live during updates is merged before late updates, but started_ holds it
    // back until the next RunStarts.
    if (c && c->live_ && c->started_) (c->*phase)();
  }
  --iterating_;
  MergeAdded();
}

void Scene::Step(double dt) {
  ENG_ASSERT(!building_, "call FinishBuild before running frames");
  time_.deltaTime = dt;
  time_.time += dt;
  // Counted before anything runs, so a tween made anywhere in this frame carries the current
  // number and TweenManager::Advance leaves it for the next frame.
  ++time_.frameCount;

  input_.BeginFrame();
  RunHooks(FramePhase::Input);
  RunHooks(FramePhase::Interface);
  gestures_.Update(input_, float(dt));
  RunHooks(FramePhase::Gestures);

  RunStarts();
  RunLive(&Component::OnUpdate);

  routines_.ResumeTimed(time_.time, time_.frameCount);
  tweens_.Advance(dt);
  RunHooks(FramePhase::PreLateUpdate);

  RunLive(&Component::OnLateUpdate);

  RunHooks(FramePhase::Render);
  routines_.ResumeEndOfFrame(time_.time, time_.frameCount);
  RunHooks(FramePhase::EndOfFrame);
  ProcessDestroys();
  RunHooks(FramePhase::AfterDestroy);
}

void Scene::ProcessDestroys() {
  for (auto& [h, c] : componentQueue_) {
    GameObject* o = Get(h);
    if (!o) continue;
    auto& list = o->components_;
    // The queued pointer is only compared, never followed. It is copied into the lambda by name
    // because C++17 cannot capture a structured binding directly.
    list.erase(std::remove_if(list.begin(), list.end(), [c = c](const auto& p) { return p.get() == c; }), list.end());
  }
  componentQueue_.clear();
  // Destroy handlers may destroy more; keep going until the queue is empty.
  while (!destroyQueue_.empty()) {
    std::vector<ObjectHandle> batch;
    batch.swap(destroyQueue_);
    for (const ObjectHandle h : batch) {
      // Null when the object already went with an ancestor earlier in the batch.
      if (GameObject* o = Get(h)) DestroyNow(*o);
    }
  }
}

void Scene::DestroyNow(GameObject& object) {
  object.destroyed_ = true;
  // Disable, then destroy, every component in the subtree, parents first.
  std::vector<GameObject*> tree;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    tree.push_back(&o);
    for (Transform* c : o.transform().children()) collect(c->gameObject());
  };
  collect(object);
  for (GameObject* o : tree) {
    o->destroyed_ = true;
    for (auto& c : o->components_) {
      routines_.StopAll(c.get());
      MakeDead(*c);
    }
  }
  // A separate pass, so the whole subtree is disabled before the first OnDestroy runs.
  for (GameObject* o : tree) {
    for (auto& c : o->components_) {
      if (c->created_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
      }
      c->destroyed_ = true;
      routines_.StopAll(c.get());  // OnDestroy may have started one
    }
  }
  for (auto& c : toStart_) {
    if (c && c->destroyed_) c = nullptr;
  }
  toStart_.erase(std::remove(toStart_.begin(), toStart_.end(), nullptr), toStart_.end());
  // Compacting during a pass would move entries under RunLive; MergeAdded does it afterwards
  // instead.
  if (needsCompact_ && iterating_ == 0) CompactLive();
  if (object.transform().parent()) {
    object.transform().Detach();
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
  }
  FreeTree(object);
}

void Scene::FreeTree(GameObject& object) {
  const std::vector<Transform*> kids = object.transform().children();
  for (Transform* k : kids) FreeTree(k->gameObject());
  // Read before the reset, which destroys object.
  const uint32_t index = object.handle().index;
  slots_[index].object.reset();
  RetireSlot(slots_, free_, index);
  --objectCount_;
}

}  // namespace eng
