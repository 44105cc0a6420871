#pragma once
// Tweens: values moved over game time. Each tween is owned by the component that started it (it keeps
// running while that component is disabled) and has a target object; it is dropped, never
// dereferenced, once either object is destroyed. A tween begins advancing in the frame after it was
// made (a tween made between frames starts with the next one), captures its start value when its delay has passed, and ends in the first frame whose game
// time reaches start + delay + duration, exactly at its end value. Several tweens on one target run
// side by side; the one made last writes last in each frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/easing.h"
#include "engine/core/handle.h"

namespace eng {

class Component;
class GameObject;
class Scene;
class Transform;
class TweenManager;

// Configures a tween right after it is made; every setter is a no-op once the tween is gone.
class TweenRef {
 public:
  TweenRef() = default;
  TweenRef(TweenManager* m, TweenHandle h) : manager_(m), handle_(h) {}
  TweenRef& Delay(float seconds);
  TweenRef& SetEase(Ease ease);
  TweenRef& OnComplete(std::function<void()> fn);
  void Kill();
  bool IsActive() const;
  TweenHandle handle() const { return handle_; }

 private:
  TweenManager* manager_ = nullptr;
  TweenHandle handle_;
};

// Settings of a position shake: it ends where it began.
struct ShakeDesc {
  float duration = 1.0f;
  float strength = 1.0f;
  int vibrato = 10;          // shakes per second
  float randomness = 90.0f;  // degrees by which each swing may stray from the reverse of the last
  bool snapping = false;     // round positions to whole units
  bool fadeOut = true;       // swings shrink to nothing by the end
};

class TweenManager {
 public:
  explicit TweenManager(Scene& scene) : scene_(scene) {}
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Transform tweens. `owner` may be null for tweens that belong to nobody but the target.
  TweenRef Move(Component* owner, Transform& target, const glm::vec3& to, float duration);
  TweenRef MoveLocal(Component* owner, Transform& target, const glm::vec3& to, float duration);
  // One world axis (0 = X, 1 = Y, 2 = Z); the other two coordinates stay free for other tweens.
  TweenRef MoveAxis(Component* owner, Transform& target, int axis, float to, float duration);
  TweenRef MoveX(Component* o, Transform& t, float to, float d) { return MoveAxis(o, t, 0, to, d); }
  TweenRef MoveY(Component* o, Transform& t, float to, float d) { return MoveAxis(o, t, 1, to, d); }
  TweenRef MoveZ(Component* o, Transform& t, float to, float d) { return MoveAxis(o, t, 2, to, d); }
  TweenRef MoveLocalAxis(Component* owner, Transform& target, int axis, float to, float duration);
  // World rotation to Euler angles (degrees), the shortest way.
  TweenRef Rotate(Component* owner, Transform& target, const glm::vec3& euler, float duration);
  TweenRef RotateLocal(Component* owner, Transform& target, const glm::vec3& euler, float duration);
  TweenRef Scale(Component* owner, Transform& target, const glm::vec3& to, float duration);
  // Shakes the local position around where it is when the shake starts.
  TweenRef ShakePosition(Component* owner, Transform& target, const ShakeDesc& desc);
  // Generic value tweens: `get` is read once when the tween starts, `set` is called every frame.
  // `target` ties the tween's life to an object (an interface element, a material's renderer).
  TweenRef Float(Component* owner, GameObject& target, std::function<float()> get,
                 std::function<void(float)> set, float to, float duration);
  TweenRef Vec2(Component* owner, GameObject& target, std::function<glm::vec2()> get,
                std::function<void(glm::vec2)> set, glm::vec2 to, float duration);
  TweenRef Vec4(Component* owner, GameObject& target, std::function<glm::vec4()> get,
                std::function<void(glm::vec4)> set, glm::vec4 to, float duration);

  // Kills every tween whose target is `target`; completion callbacks are not called.
  void KillTarget(const GameObject& target);
  // Advances all tweens by dt (frame phase 6) and runs completion callbacks.
  void Advance(double dt);
  size_t Count() const;

  // Used by TweenRef.
  void SetDelay(TweenHandle h, float s);
  void SetEase(TweenHandle h, Ease e);
  void SetOnComplete(TweenHandle h, std::function<void()> fn);
  void Kill(TweenHandle h);
  bool IsActive(TweenHandle h) const;

 private:
  enum class Kind { Move, MoveLocal, MoveAxis, MoveLocalAxis, Rotate, RotateLocal, Scale, Shake, Float, Vec2, Vec4 };
  struct Tween {
    Kind kind = Kind::Move;
    ObjectHandle target;
    ObjectHandle ownerObject;
    bool hasOwner = false;
    float delay = 0.0f;
    float duration = 0.0f;
    double elapsed = 0.0;
    Ease ease = Ease::OutQuad;
    bool started = false;
    uint64_t createdFrame = 0;
    int axis = 0;
    glm::vec4 from{0.0f}, to{0.0f};
    glm::quat qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
    ShakeDesc shake;
    std::vector<glm::vec3> waypoints;
    std::function<glm::vec4()> get;
    std::function<void(glm::vec4)> set;
    std::function<void()> onComplete;
  };
  struct Slot {
    std::unique_ptr<Tween> tween;
    uint32_t generation = 1;
  };

  TweenRef Add(Component* owner, GameObject& target, Kind kind, float duration, std::unique_ptr<Tween> t);
  Tween* Resolve(TweenHandle h) const;
  void Release(uint32_t index);
  bool Apply(Tween& t, float eased);  // false when the target is gone
  void Begin(Tween& t, Transform& tr);
  void BuildShake(Tween& t);

  Scene& scene_;
  std::vector<Slot> slots_{1};
  std::vector<uint32_t> free_;
  std::vector<TweenHandle> active_;  // creation order
  std::vector<TweenHandle> next_;
};

}  // namespace eng
