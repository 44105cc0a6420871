#pragma once
// Ray casts against triangle-mesh colliders, independent of scenes: a collider is a mesh placed in the
// world by a matrix, on one of 32 layers, and a ray sees the layers its mask names. The triangle BVH
// of a mesh is built once and shared by every collider of that mesh. Bullet does the broad and narrow
// phase; the exact hit (point, barycentrics, texture coordinate) is worked out on our own mesh data.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/handle.h"
#include "engine/core/mesh_data.h"

namespace eng {

struct ColliderTag;
// Generation-checked: a removed collider's id stops resolving instead of naming the next one.
using ColliderId = Handle<ColliderTag>;

// Layers are numbered 0..31; a mask has bit i set for layer i.
constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Objects on this layer are skipped by rays cast with the default mask.
constexpr int kIgnoreRaysLayer = 2;
// The mask a ray uses when the caller names no layers: every layer except kIgnoreRaysLayer.
constexpr uint32_t kDefaultRayLayers = ~(1u << kIgnoreRaysLayer);
// Stands for a ray of unlimited length.
constexpr float kInfiniteRay = std::numeric_limits<float>::infinity();

// One ray hit, in world space.
struct RayHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};       // unit face normal of the hit triangle, turned to face the ray
  float distance = 0.0f;        // from the ray origin to point, in world units
  uint64_t userId = 0;          // the value given to AddMeshCollider
  int triangleIndex = -1;       // triangle of the mesh's index list (indices[3t..3t+2])
  glm::vec2 textureCoord{0.0f}; // mesh uvs interpolated at the hit; (0,0) when the mesh has none
};

// What a collider that follows something should look like now: read before each ray cast.
struct ColliderPose {
  glm::mat4 localToWorld{1.0f};
  int layer = 0;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Adds an enabled collider of `mesh` at the identity placement. The mesh must stay unchanged while
  // any collider uses it (the BVH indexes its arrays). A mesh without triangles, with out-of-range
  // indices or non-finite positions is reported in the log and gives an invalid (null) id.
  // `layer` must be in 0..31.
  ColliderId AddMeshCollider(std::shared_ptr<const MeshData> mesh, int layer, uint64_t userId);
  // True while `id` names a collider that has not been removed.
  bool IsValid(ColliderId id) const;
  // Places the collider: position, rotation and (non-uniform, also mirrored) scale are honoured;
  // shear is approximated by the nearest rotation and scale. A collider scaled to zero along an axis
  // is never hit until it gets a usable placement again. `id` must be valid.
  void SetTransform(ColliderId id, const glm::mat4& localToWorld);
  // Moves the collider to `layer` (0..31). `id` must be valid.
  void SetLayer(ColliderId id, int layer);
  // A disabled collider keeps its settings but is never hit. `id` must be valid.
  void SetEnabled(ColliderId id, bool enabled);
  // Makes the collider follow `source`: before each ray cast the pose is read and applied when it
  // changed. An empty function stops following. `source` must stay callable until replaced or the
  // collider is removed. `id` must be valid.
  void SetPoseSource(ColliderId id, std::function<ColliderPose()> source);
  // Removes the collider; its id (and copies of it) becomes invalid. `id` must be valid.
  void Remove(ColliderId id);

  // Nearest hit of the ray origin + t * direction, 0 <= t <= maxDistance (kInfiniteRay for no limit),
  // against enabled colliders on the layers of `layerMask`; both faces of a triangle count. The
  // direction need not be unit length. A zero or non-finite direction, a non-finite origin or a
  // negative or NaN maxDistance is reported in the log and hits nothing.
  std::optional<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                uint32_t layerMask) const;

  // Number of live colliders.
  size_t ColliderCount() const;
  // Number of distinct meshes whose BVH is currently built (shared between their colliders).
  size_t SharedMeshCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
