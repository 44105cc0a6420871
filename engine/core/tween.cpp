/*
 * Moves transforms and caller-supplied values towards an end value over time. A factory fills a
 * Tween, and Add stores it in a slot and returns a TweenRef for setting delay, ease and
 * completion. Scene::Step calls Advance once a frame: it waits out the delay, reads the start
 * value in Begin, then writes the blended value through Apply. Tweens, targets and owners are all
 * reached by handles that are resolved again at each use, so one that has gone simply ends the
 * work. active_ keeps the running order and may hold dead handles until the next sweep.
 */
#include "engine/core/tween.h"

#include <cmath>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace eng {

// --- TweenRef ---------------------------------------------------------------------------------

TweenRef& TweenRef::Delay(float s) {
  // A default reference has no manager and does nothing. With one, the handle is resolved again,
  // so calls after the tween has ended have no effect either.
  if (manager_) manager_->SetDelay(handle_, s);
  return *this;
}
TweenRef& TweenRef::SetEase(Ease e) {
  if (manager_) manager_->SetEase(handle_, e);
  return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
  if (manager_) manager_->SetOnComplete(handle_, std::move(fn));
  return *this;
}
void TweenRef::Kill() {
  if (manager_) manager_->Kill(handle_);
}
bool TweenRef::IsActive() const { return manager_ && manager_->IsActive(handle_); }

// --- bookkeeping ------------------------------------------------------------------------------

TweenManager::Tween* TweenManager::Resolve(TweenHandle h) const {
  if (!h || h.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[h.index];
  if (!s.tween || s.generation != h.generation) return nullptr;
  return s.tween.get();
}

void TweenManager::SetDelay(TweenHandle h, float s) {
  // Negative values, and NaN, which fails the comparison, become no delay.
  if (Tween* t = Resolve(h)) t->delay = s > 0 ? s : 0;
}
void TweenManager::SetEase(TweenHandle h, Ease e) {
  if (Tween* t = Resolve(h)) t->ease = e;
}
void TweenManager::SetOnComplete(TweenHandle h, std::function<void()> fn) {
  if (Tween* t = Resolve(h)) t->onComplete = std::move(fn);
}
bool TweenManager::IsActive(TweenHandle h) const { return Resolve(h) != nullptr; }

// Empties the slot but leaves the handle in active_, where it no longer resolves. That lets
// KillTarget release tweens while looping over active_.
void TweenManager::Release(uint32_t index) {
  slots_[index].tween.reset();
  RetireSlot(slots_, free_, index);
}

// Stops the tween where it stands: the end value is not applied and onComplete does not run.
void TweenManager::Kill(TweenHandle h) {
  if (Resolve(h)) Release(h.index);
}

void TweenManager::KillTarget(const GameObject& target) {
  const ObjectHandle oh = target.handle();
  for (const TweenHandle h : active_) {
    Tween* t = Resolve(h);
    // Matches the object itself, not its children.
    if (t && t->target == oh) Release(h.index);
  }
}

size_t TweenManager::Count() const {
  size_t n = 0;
  // Killed tweens stay listed until Advance sweeps them, so only handles that resolve are counted.
  for (const TweenHandle h : active_) n += Resolve(h) ? 1 : 0;
  return n;
}

TweenRef TweenManager::Add(Component* owner, GameObject& target, Kind kind, float duration,
                           std::unique_ptr<Tween> t) {
  t->kind = kind;
  t->target = target.handle();
  if (owner) {
    t->hasOwner = true;
    // Ownership is kept as the owner's object, so the tween ends with that object rather than with
    // the component. Without an owner only the target's life counts.
    t->ownerObject = owner->gameObject().handle();
  }
  // A zero or negative duration finishes on the first advance past the delay.
  t->duration = duration > 0 ? duration : 0;
  // Advance compares this with the current frame, so the tween does not use up the time of the
  // frame it was made in.
  t->createdFrame = scene_.time().frameCount;
  const uint32_t index = AcquireSlot(slots_, free_);
  slots_[index].tween = std::move(t);
  const TweenHandle h{index, slots_[index].generation};
  active_.push_back(h);
  return TweenRef(this, h);
}

// --- constructors -----------------------------------------------------------------------------

TweenRef TweenManager::Move(Component* owner, Transform& target, const glm::vec3& to, float d) {
  auto t = std::make_unique<Tween>();
  t->to = glm::vec4(to, 0);
  return Add(owner, target.gameObject(), Kind::Move, d, std::move(t));
}

TweenRef TweenManager::MoveLocal(Component* owner, Transform& target, const glm::vec3& to, float d) {
  auto t = std::make_unique<Tween>();
  t->to = glm::vec4(to, 0);
  return Add(owner, target.gameObject(), Kind::MoveLocal, d, std::move(t));
}

TweenRef TweenManager::MoveAxis(Component* owner, Transform& target, int axis, float to, float d) {
  ENG_ASSERT(axis >= 0 && axis < 3, "MoveAxis takes axis 0 (X), 1 (Y) or 2 (Z)");
  auto t = std::make_unique<Tween>();
  t->axis = axis;
  // The number fills all four components; Apply reads x whatever the axis.
  t->to = glm::vec4(to);
  return Add(owner, target.gameObject(), Kind::MoveAxis, d, std::move(t));
}

TweenRef TweenManager::MoveLocalAxis(Component* owner, Transform& target, int axis, float to, float d) {
  ENG_ASSERT(axis >= 0 && axis < 3, "MoveLocalAxis takes axis 0 (X), 1 (Y) or 2 (Z)");
  auto t = std::make_unique<Tween>();
  t->axis = axis;
  t->to = glm::vec4(to);
  return Add(owner, target.gameObject(), Kind::MoveLocalAxis, d, std::move(t));
}

TweenRef TweenManager::Rotate(Component* owner, Transform& target, const glm::vec3& euler, float d) {
  auto t = std::make_unique<Tween>();
  // Blended as quaternions by slerp, which takes the shorter way round: from no rotation, a target
  // of 270 degrees about Y turns 90 degrees backwards.
  t->qTo = EulerToQuat(euler);
  return Add(owner, target.gameObject(), Kind::Rotate, d, std::move(t));
}

TweenRef TweenManager::RotateLocal(Component* owner, Transform& target, const glm::vec3& euler, float d) {
  auto t = std::make_unique<Tween>();
  t->qTo = EulerToQuat(euler);
  return Add(owner, target.gameObject(), Kind::RotateLocal, d, std::move(t));
}

TweenRef TweenManager::Scale(Component* owner, Transform& target, const glm::vec3& to, float d) {
  auto t = std::make_unique<Tween>();
  t->to = glm::vec4(to, 0);
  return Add(owner, target.gameObject(), Kind::Scale, d, std::move(t));
}

TweenRef TweenManager::ShakePosition(Component* owner, Transform& target, const ShakeDesc& desc) {
  auto t = std::make_unique<Tween>();
  t->shake = desc;
  t->ease = Ease::Linear;  // the swings carry their own shape; the waypoints are walked evenly
  return Add(owner, target.gameObject(), Kind::Shake, desc.duration, std::move(t));
}

TweenRef TweenManager::Float(Component* owner, GameObject& target, std::function<float()> get,
                             std::function<void(float)> set, float to, float d) {
  auto t = std::make_unique<Tween>();
  // Wrapped to vec4 so Begin and Apply treat Float, Vec2 and Vec4 alike. The getter is read once,
  // when the delay has passed; the setter is called on each advance after that.
  t->get = [g = std::move(get)] { return glm::vec4(g()); };
  t->set = [s = std::move(set)](glm::vec4 v) { s(v.x); };
  t->to = glm::vec4(to);
  return Add(owner, target, Kind::Float, d, std::move(t));
}

TweenRef TweenManager::Vec2(Component* owner, GameObject& target, std::function<glm::vec2()> get,
                            std::function<void(glm::vec2)> set, glm::vec2 to, float d) {
  auto t = std::make_unique<Tween>();
  t->get = [g = std::move(get)] { return glm::vec4(g(), 0, 0); };
  t->set = [s = std::move(set)](glm::vec4 v) { s(glm::vec2(v)); };
  t->to = glm::vec4(to, 0, 0);
  return Add(owner, target, Kind::Vec2, d, std::move(t));
}

TweenRef TweenManager::Vec4(Component* owner, GameObject& target, std::function<glm::vec4()> get,
                            std::function<void(glm::vec4)> set, glm::vec4 to, float d) {
  auto t = std::make_unique<Tween>();
  t->get = std::move(get);
  t->set = std::move(set);
  t->to = to;
  return Add(owner, target, Kind::Vec4, d, std::move(t));
}

// --- advancing --------------------------------------------------------------------------------

void TweenManager::BuildShake(Tween& t) {
  // Swing points: each one roughly opposite the last, straying by up to `randomness` degrees, with
  // the strength fading towards the end; the last point is the start, so the shake ends where it began.
  const ShakeDesc& d = t.shake;
  // A vibrato of 10 over 0.5 seconds gives 5 points: 4 swings and the return to rest. The minimum
  // of 2 keeps one swing in even the shortest shake.
  const int swings = std::max(2, int(std::lround(d.vibrato * d.duration)));
  // Draws from the scene's shared generator, so each shake also shifts the numbers later users
  // get.
  Random& rng = scene_.random();
  t.waypoints.clear();
  glm::vec3 dir = rng.OnUnitSphere();
  for (int i = 0; i < swings - 1; ++i) {
    // With 5 points the fades are 1, 0.75, 0.5 and 0.25.
    const float fade = d.fadeOut ? float(swings - 1 - i) / float(swings - 1) : 1.0f;
    if (i > 0) {
      // Reverse the direction, then turn it by a random angle about a random axis.
      const float angle = glm::radians(rng.Range(-d.randomness, d.randomness));
      // The cross product is perpendicular to dir, so the swing strays from the exact opposite by
      // the full angle.
      glm::vec3 axis = glm::cross(dir, rng.OnUnitSphere());
      // Nearly parallel vectors leave almost no axis, and normalizing a zero vector would give
      // NaN.
      if (glm::length(axis) < 1e-4f) axis = glm::vec3(0, 1, 0);
      dir = glm::angleAxis(angle, glm::normalize(axis)) * -dir;
    }
    t.waypoints.push_back(dir * (d.strength * fade));
  }
  t.waypoints.push_back(glm::vec3(0.0f));
}

// Start values are read when the delay runs out, not when the tween is made, so a delayed tween
// picks up wherever earlier ones left the target.
void TweenManager::Begin(Tween& t, Transform& tr) {
  switch (t.kind) {
    case Kind::Move: t.from = glm::vec4(tr.position(), 0); break;
    case Kind::MoveLocal: t.from = glm::vec4(tr.localPosition(), 0); break;
    case Kind::MoveAxis: t.from = glm::vec4(tr.position()[t.axis]); break;
    case Kind::MoveLocalAxis: t.from = glm::vec4(tr.localPosition()[t.axis]); break;
    case Kind::Rotate: t.qFrom = tr.rotation(); break;
    case Kind::RotateLocal: t.qFrom = tr.localRotation(); break;
    case Kind::Scale: t.from = glm::vec4(tr.localScale(), 0); break;
    case Kind::Shake:
      t.from = glm::vec4(tr.localPosition(), 0);
      BuildShake(t);
      break;
    case Kind::Float:
    case Kind::Vec2:
    case Kind::Vec4: t.from = t.get ? t.get() : glm::vec4(0.0f); break;
  }
}

bool TweenManager::Apply(Tween& t, float e) {
  // A setter or getter may have changed the scene since the last lookup, so the target is resolved
  // again; false tells Advance to drop the tween.
  GameObject* obj = scene_.Get(t.target);
  if (!obj) return false;
  Transform& tr = obj->transform();
  switch (t.kind) {
    case Kind::Move: tr.SetPosition(glm::vec3(glm::mix(t.from, t.to, e))); break;
    case Kind::MoveLocal: tr.SetLocalPosition(glm::vec3(glm::mix(t.from, t.to, e))); break;
    case Kind::MoveAxis: {
      // The other two axes are read afresh each frame, so separate tweens on X and Y can run on
      // one object together.
      glm::vec3 p = tr.position();
      p[t.axis] = glm::mix(t.from.x, t.to.x, e);
      tr.SetPosition(p);
      break;
    }
    case Kind::MoveLocalAxis: {
      glm::vec3 p = tr.localPosition();
      p[t.axis] = glm::mix(t.from.x, t.to.x, e);
      tr.SetLocalPosition(p);
      break;
    }
    case Kind::Rotate: tr.SetRotation(glm::slerp(t.qFrom, t.qTo, e)); break;
    case Kind::RotateLocal: tr.SetLocalRotation(glm::slerp(t.qFrom, t.qTo, e)); break;
    case Kind::Scale: tr.SetLocalScale(glm::vec3(glm::mix(t.from, t.to, e))); break;
    case Kind::Shake: {
      const size_t n = t.waypoints.size();
      // With 5 points and e at 0.5, f is 2.5 and i is 2: halfway from the second point to the
      // third. The first stretch starts from a zero offset.
      const float f = e * float(n);
      // At e = 1, f equals n, one past the last point, so the index is held back.
      const size_t i = std::min(n - 1, size_t(f));
      const glm::vec3 a = i == 0 ? glm::vec3(0.0f) : t.waypoints[i - 1];
      glm::vec3 p = glm::vec3(t.from) + glm::mix(a, t.waypoints[i], e >= 1.0f ? 1.0f : f - float(i));
      // Rounds the resulting local position to whole units, not just the offset.
      if (t.shake.snapping) p = glm::round(p);
      tr.SetLocalPosition(p);
      break;
    }
    case Kind::Float:
    case Kind::Vec2:
    case Kind::Vec4:
      if (t.set) t.set(glm::mix(t.from, t.to, e));
      break;
  }
  return true;
}

void TweenManager::Advance(double dt) {
  // Callbacks may append to active_, so the loop goes by index and stops at the count taken here.
  const size_t n = active_.size();
  for (size_t k = 0; k < n; ++k) {
    const TweenHandle h = active_[k];
    Tween* t = Resolve(h);
    if (!t) continue;
    // A tween made during this frame starts advancing in the next one.
    if (t->createdFrame >= scene_.time().frameCount) continue;
    // Losing the target or the owner's object ends the tween without onComplete.
    if (!scene_.Get(t->target) || (t->hasOwner && !scene_.Get(t->ownerObject))) {
      Release(h.index);
      continue;
    }
    t->elapsed += dt;
    if (t->elapsed + 1e-7 < t->delay) continue;
    if (!t->started) {
      t->started = true;
      Begin(*t, scene_.Get(t->target)->transform());
    }
    const double run = t->elapsed - t->delay;
    // The small margin absorbs rounding in summed frame times: ten steps of 0.1 in double add up
    // to 0.9999999999999999, which still completes a duration of 1.
    const bool finished = run + 1e-7 >= t->duration;
    // With delay 0.5, duration 2 and elapsed 1, run is 0.5 and progress 0.25.
    const float progress = finished || t->duration <= 0 ? 1.0f : float(run / t->duration);
    const float eased = t->kind == Kind::Shake ? progress : Evaluate(t->ease, progress);
    // The last step passes exactly 1 whatever the ease returns, so the blend lands on the end
    // value.
    if (!Apply(*t, finished ? 1.0f : eased)) {
      Release(h.index);
      continue;
    }
    if (finished) {
      // Moved out first because Release destroys the tween. Releasing before the call means the
      // callback already sees this tween as inactive.
      std::function<void()> done = std::move(t->onComplete);
      Release(h.index);
      if (done) done();  // may make new tweens; they join active_ behind the snapshot
    }
  }
  // Drops dead handles while keeping the order, new tweens included. next_ is a member, so its
  // storage is reused from frame to frame.
  next_.clear();
  for (const TweenHandle h : active_) {
    if (Resolve(h)) next_.push_back(h);
  }
  active_.swap(next_);
}

}  // namespace eng
