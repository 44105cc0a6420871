#pragma once
// Scene side of physics: a MeshCollider component puts its object's mesh into the PhysicsWorld that
// the scene carries as a service, and Physics::Raycast casts into that world and hands back the hit
// scene object. The collider follows its object: placement and layer are read lazily before each ray
// cast, and it takes part only while the component is enabled and the object active in the hierarchy.
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/mesh_data.h"
#include "engine/physics/physics_world.h"

namespace eng {

class GameObject;
class Scene;

// Colliders of scene objects carry their object's handle as the user id, packed into 64 bits.
uint64_t UserIdFromHandle(ObjectHandle handle);
ObjectHandle HandleFromUserId(uint64_t userId);

// Collider over a shared mesh. Registers with `scene().GetService<PhysicsWorld>()` when created and
// leaves it when destroyed, so that world must outlive the scene's objects.
class MeshCollider : public Component {
 public:
  MeshCollider() = default;
  explicit MeshCollider(std::shared_ptr<const MeshData> mesh) : mesh_(std::move(mesh)) {}
  // Copies the mesh; the copy registers a collider of its own when it is created.
  MeshCollider(const MeshCollider& other) : Component(other), mesh_(other.mesh_) {}
  ~MeshCollider() override;

  std::unique_ptr<Component> Clone() const override;

  const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }
  // Replaces the mesh (null: no collider); takes effect at once once the component is created.
  void SetMesh(std::shared_ptr<const MeshData> mesh);
  // The world's id of this collider; invalid before creation, without a mesh or with a rejected one.
  ColliderId colliderId() const { return id_; }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Register();
  void Unregister();
  ColliderPose CurrentPose();

  std::shared_ptr<const MeshData> mesh_;
  PhysicsWorld* world_ = nullptr;
  ColliderId id_{};
  bool attached_ = false;  // OnCreate has run: mesh changes re-register at once
  bool layerReported_ = false;  // a bad layer is logged once, not on every ray cast
};

// A ray hit on a scene object's collider.
struct SceneRayHit : RayHit {
  GameObject* gameObject = nullptr;  // valid until the object is destroyed
};

namespace Physics {

// Nearest hit among the colliders of `scene`'s PhysicsWorld (see PhysicsWorld::Raycast for the ray's
// terms). A scene without a PhysicsWorld service is reported in the log and hits nothing.
std::optional<SceneRayHit> Raycast(Scene& scene, glm::vec3 origin, glm::vec3 direction,
                                   float maxDistance = kInfiniteRay, uint32_t layerMask = kDefaultRayLayers);

}  // namespace Physics

}  // namespace eng
