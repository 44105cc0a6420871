/*
 * Keeps one PhysicsWorld collider in step with a scene component and turns ray hits back into
 * scene objects. OnCreate finds the world and registers; enabling and disabling only switch the
 * registered collider; OnDestroy removes it and drops the world pointer. The object's handle
 * travels through the world as a 64-bit user id, which Raycast unpacks to find the object that was
 * hit.
 */
#include "engine/physics/mesh_collider.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace eng {
namespace {
constexpr const char* kTag = "physics";
}  // namespace

// The generation fills the high half and the index the low half: generation 2, index 5 gives
// 0x0000000200000005, which HandleFromUserId splits back.
uint64_t UserIdFromHandle(ObjectHandle handle) { return (uint64_t(handle.generation) << 32) | handle.index; }

ObjectHandle HandleFromUserId(uint64_t userId) {
  return ObjectHandle{uint32_t(userId & 0xFFFFFFFFu), uint32_t(userId >> 32)};
}

MeshCollider::~MeshCollider() {
  // Normally OnDestroy has already left the world; this covers a component dropped without it.
  Unregister();
}

std::unique_ptr<Component> MeshCollider::Clone() const { return std::make_unique<MeshCollider>(*this); }

// Before OnCreate the mesh is only stored. Afterwards the old collider is removed and a new one
// added, so an id read earlier from colliderId() must be fetched again.
void MeshCollider::SetMesh(std::shared_ptr<const MeshData> mesh) {
  mesh_ = std::move(mesh);
  if (!attached_) return;
  Unregister();
  Register();
}

void MeshCollider::OnCreate() {
  attached_ = true;
  world_ = scene().GetService<PhysicsWorld>();
  if (!world_) {
    LogError(kTag, "no PhysicsWorld attached to the scene; the collider of '" + gameObject().Path() +
                       "' takes no part in ray casts");
    return;
  }
  Register();
}

void MeshCollider::OnEnable() {
  if (world_ && world_->IsValid(id_)) world_->SetEnabled(id_, true);
}

void MeshCollider::OnDisable() {
  if (world_ && world_->IsValid(id_)) world_->SetEnabled(id_, false);
}

void MeshCollider::OnDestroy() {
  Unregister();
  world_ = nullptr;
}

void MeshCollider::Register() {
  if (!world_ || !mesh_) return;
  const ColliderPose pose = CurrentPose();
  id_ = world_->AddMeshCollider(mesh_, pose.layer, UserIdFromHandle(gameObject().handle()));
  if (!world_->IsValid(id_)) {
    LogError(kTag, "the collider of '" + gameObject().Path() + "' was rejected; it takes no part in ray casts");
    return;
  }
  world_->SetTransform(id_, pose.localToWorld);
  // SetMesh can register again while the component is disabled, with no OnDisable to follow, so
  // the current state is applied here.
  world_->SetEnabled(id_, isActiveAndEnabled());
  // The callback captures a raw this, so Unregister has to run before the component's memory goes
  // away.
  world_->SetPoseSource(id_, [this] { return CurrentPose(); });
}

void MeshCollider::Unregister() {
  if (world_ && world_->IsValid(id_)) world_->Remove(id_);
  // With the id cleared, a second call, such as the destructor's after OnDestroy, has nothing left
  // to remove.
  id_ = {};
}

ColliderPose MeshCollider::CurrentPose() {
  int layer = gameObject().layer;
  if (layer < 0 || layer >= kLayerCount) {
    if (!layerReported_)
      LogError(kTag, "object '" + gameObject().Path() + "' has layer " + std::to_string(layer) +
                         ", outside 0..31; its collider uses layer 0");
    layerReported_ = true;
    layer = 0;
  }
  return ColliderPose{transform().localToWorld(), layer};
}

namespace Physics {

std::optional<SceneRayHit> Raycast(Scene& scene, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                   uint32_t layerMask) {
  const PhysicsWorld* world = scene.GetService<PhysicsWorld>();
  if (!world) {
    LogError(kTag, "ray cast in a scene without a PhysicsWorld; nothing is hit");
    return std::nullopt;
  }
  std::optional<RayHit> hit = world->Raycast(origin, direction, maxDistance, layerMask);
  if (!hit) return std::nullopt;
  SceneRayHit result;
  static_cast<RayHit&>(result) = *hit;
  result.gameObject = scene.Get(HandleFromUserId(hit->userId));
  return result;
}

}  // namespace Physics

}  // namespace eng
