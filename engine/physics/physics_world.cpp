#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/log.h"

namespace eng {
namespace {

constexpr const char* kTag = "physics";

// Bullet indexes our position array in place.
static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "MeshData positions must be tightly packed");
static_assert(sizeof(btScalar) == sizeof(float), "Bullet must be built with single precision");

// The quantized BVH packs the triangle index into 21 bits; bigger meshes use the plain BVH.
constexpr size_t kMaxQuantizedTriangles = size_t(1) << 21;
// Below this axis length a placement is treated as flattened: Bullet divides the ray by the scale.
constexpr float kMinAxisLength = 1e-12f;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }

int FilterGroup(int layer) { return int(1u << unsigned(layer)); }

// The BVH of one mesh, shared by all colliders of that mesh. Holds the mesh alive because Bullet
// reads its arrays in place.
struct MeshShape {
  std::shared_ptr<const MeshData> mesh;
  bool hasUvs = false;
  std::unique_ptr<btTriangleIndexVertexArray> arrays;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

// Nearest triangle along the ray; the exact hit is worked out afterwards on our own data.
struct NearestTriangle : btCollisionWorld::RayResultCallback {
  int slot = 0;
  int triangle = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool /*normalInWorldSpace*/) override {
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    slot = result.m_collisionObject->getUserIndex();
    triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    return result.m_hitFraction;
  }
};

// Checks that Bullet can index the mesh safely; returns an error text, or empty when usable.
std::string ValidateMesh(const MeshData& mesh) {
  if (mesh.TriangleCount() == 0) return "mesh has no triangles";
  if (mesh.indices.size() % 3 != 0)
    return "index count " + std::to_string(mesh.indices.size()) + " is not a multiple of 3";
  if (mesh.positions.size() > size_t(std::numeric_limits<int>::max()) ||
      mesh.TriangleCount() > size_t(std::numeric_limits<int>::max()))
    return "mesh is too large";
  for (size_t i = 0; i < mesh.indices.size(); ++i)
    if (mesh.indices[i] >= mesh.positions.size())
      return "index " + std::to_string(i) + " (" + std::to_string(mesh.indices[i]) + ") is past the " +
             std::to_string(mesh.positions.size()) + " positions";
  for (size_t i = 0; i < mesh.positions.size(); ++i)
    if (!Finite(mesh.positions[i])) return "position " + std::to_string(i) + " is not finite";
  return {};
}

}  // namespace

struct PhysicsWorld::Impl {
  struct Slot {
    uint32_t generation = 1;
    bool live = false;
    std::shared_ptr<MeshShape> shape;
    std::unique_ptr<btScaledBvhTriangleMeshShape> scaled;  // per collider, so scale is per collider
    std::unique_ptr<btCollisionObject> object;
    glm::mat4 localToWorld{1.0f};
    glm::mat4 worldToLocal{1.0f};
    int layer = 0;
    uint64_t userId = 0;
    bool enabled = true;
    bool flattened = false;  // zero-scale or non-finite placement: kept out of the world
    bool inWorld = false;
    std::function<ColliderPose()> source;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is never used
  std::vector<uint32_t> freeSlots;
  std::unordered_map<const MeshData*, std::weak_ptr<MeshShape>> meshes;
  size_t liveCount = 0;

  ~Impl() {
    // The world touches its objects when it is torn down, so take them out while they exist.
    for (Slot& s : slots)
      if (s.inWorld) world.removeCollisionObject(s.object.get());
  }

  Slot& Resolve(ColliderId id) {
    ENG_ASSERT(IsValid(id), "collider id is null or was removed; check PhysicsWorld::IsValid first");
    return slots[id.index];
  }

  bool IsValid(ColliderId id) const {
    return id.index != 0 && id.index < slots.size() && slots[id.index].live &&
           slots[id.index].generation == id.generation;
  }

  std::shared_ptr<MeshShape> ShapeFor(const std::shared_ptr<const MeshData>& mesh) {
    auto found = meshes.find(mesh.get());
    if (found != meshes.end())
      if (auto shape = found->second.lock()) return shape;
    std::string error = ValidateMesh(*mesh);
    if (!error.empty()) {
      LogError(kTag, "cannot build a mesh collider: " + error);
      return nullptr;
    }
    auto shape = std::make_shared<MeshShape>();
    shape->mesh = mesh;
    shape->hasUvs = !mesh->uvs.empty() && mesh->uvs.size() == mesh->positions.size();
    if (!mesh->uvs.empty() && !shape->hasUvs)
      LogWarn(kTag, "mesh has " + std::to_string(mesh->uvs.size()) + " uvs for " +
                        std::to_string(mesh->positions.size()) + " positions; hits report no texture coordinate");
    btIndexedMesh part;
    part.m_numTriangles = int(mesh->TriangleCount());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
    part.m_triangleIndexStride = int(3 * sizeof(uint32_t));
    part.m_numVertices = int(mesh->positions.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->positions.data());
    part.m_vertexStride = int(sizeof(glm::vec3));
    part.m_vertexType = PHY_FLOAT;
    shape->arrays = std::make_unique<btTriangleIndexVertexArray>();
    shape->arrays->addIndexedMesh(part, PHY_INTEGER);
    const bool quantized = mesh->TriangleCount() < kMaxQuantizedTriangles;
    shape->bvh = std::make_unique<btBvhTriangleMeshShape>(shape->arrays.get(), quantized, true);
    meshes[mesh.get()] = shape;
    return shape;
  }

  void UpdateMembership(Slot& s) {
    const bool want = s.enabled && !s.flattened;
    if (want && !s.inWorld) {
      world.addCollisionObject(s.object.get(), FilterGroup(s.layer), -1);
    } else if (!want && s.inWorld) {
      world.removeCollisionObject(s.object.get());
    } else if (want) {
      world.updateSingleAabb(s.object.get());
    }
    s.inWorld = want;
  }

  // Splits the matrix into the rotation, translation and per-axis scale Bullet can represent.
  void ApplyPlacement(Slot& s, const glm::mat4& m) {
    s.localToWorld = m;
    glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
    float sx = glm::length(c0), sy = glm::length(c1), sz = glm::length(c2);
    s.flattened = !Finite(m) || !(sx > kMinAxisLength && sy > kMinAxisLength && sz > kMinAxisLength);
    if (!s.flattened) {
      s.worldToLocal = glm::inverse(m);
      if (!Finite(s.worldToLocal)) s.flattened = true;
    }
    if (!s.flattened) {
      if (glm::dot(c0, glm::cross(c1, c2)) < 0.0f) sx = -sx;  // mirrored: fold the flip into x
      // Gram-Schmidt, so a sheared matrix still yields a proper rotation.
      glm::vec3 x = glm::normalize(c0 / sx);
      glm::vec3 y = glm::normalize(c1 / sy - x * glm::dot(x, c1 / sy));
      glm::vec3 z = glm::cross(x, y);
      btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
      s.object->setWorldTransform(btTransform(basis, ToBt(glm::vec3(m[3]))));
      s.scaled->setLocalScaling(btVector3(sx, sy, sz));
    }
    UpdateMembership(s);
  }

  void SetLayer(Slot& s, int layer) {
    ENG_ASSERT(layer >= 0 && layer < kLayerCount, "collider layer must be in 0..31");
    s.layer = layer;
    if (s.inWorld) s.object->getBroadphaseHandle()->m_collisionFilterGroup = FilterGroup(layer);
  }

  void SyncSources() {
    for (Slot& s : slots) {
      if (!s.live || !s.source) continue;
      const ColliderPose pose = s.source();
      if (pose.layer != s.layer) SetLayer(s, pose.layer);
      if (pose.localToWorld != s.localToWorld) ApplyPlacement(s, pose.localToWorld);
    }
  }

  // Exact hit on the triangle Bullet found: the ray is taken into the mesh's own space with the full
  // inverse matrix, so the barycentrics (and the texture coordinate) are those of the mesh itself.
  RayHit Refine(int slotIndex, int triangle, glm::vec3 origin, glm::vec3 dir, float approxT,
                float maxDistance) const {
    const Slot& s = slots[size_t(slotIndex)];
    const MeshData& mesh = *s.shape->mesh;
    const size_t base = size_t(triangle) * 3;
    const uint32_t i0 = mesh.indices[base], i1 = mesh.indices[base + 1], i2 = mesh.indices[base + 2];
    const glm::vec3 p0 = mesh.positions[i0], p1 = mesh.positions[i1], p2 = mesh.positions[i2];
    const glm::vec3 lo(s.worldToLocal * glm::vec4(origin, 1.0f));
    const glm::vec3 ld(s.worldToLocal * glm::vec4(dir, 0.0f));
    const glm::vec3 e1 = p1 - p0, e2 = p2 - p0;
    const glm::vec3 n = glm::cross(e1, e2);
    // An affine map keeps the ray parameter, so t in mesh space is the world distance.
    const float denom = glm::dot(n, ld);
    float t = approxT;
    if (std::abs(denom) > 1e-20f) {
      const float planeT = glm::dot(n, p0 - lo) / denom;
      if (std::isfinite(planeT)) t = planeT;
    }
    t = std::clamp(t, 0.0f, maxDistance);

    const glm::vec3 lp = lo + ld * t - p0;
    const float d00 = glm::dot(e1, e1), d01 = glm::dot(e1, e2), d11 = glm::dot(e2, e2);
    const float d20 = glm::dot(lp, e1), d21 = glm::dot(lp, e2);
    const float det = d00 * d11 - d01 * d01;
    float b1 = 0.0f, b2 = 0.0f;
    if (det > 0.0f) {
      b1 = std::max((d11 * d20 - d01 * d21) / det, 0.0f);
      b2 = std::max((d00 * d21 - d01 * d20) / det, 0.0f);
      // Bullet accepts hits a hair outside the edges; keep the weights a proper blend.
      if (b1 + b2 > 1.0f) {
        const float sum = b1 + b2;
        b1 /= sum;
        b2 /= sum;
      }
    }
    const float b0 = 1.0f - b1 - b2;

    RayHit hit;
    hit.distance = t;
    hit.point = origin + dir * t;
    const glm::vec3 w0(s.localToWorld * glm::vec4(p0, 1.0f));
    const glm::vec3 w1(s.localToWorld * glm::vec4(p1, 1.0f));
    const glm::vec3 w2(s.localToWorld * glm::vec4(p2, 1.0f));
    glm::vec3 normal = glm::cross(w1 - w0, w2 - w0);
    const float len = glm::length(normal);
    normal = len > 0.0f && std::isfinite(len) ? normal / len : -dir;
    if (glm::dot(normal, dir) > 0.0f) normal = -normal;
    hit.normal = normal;
    hit.userId = s.userId;
    hit.triangleIndex = triangle;
    if (s.shape->hasUvs) hit.textureCoord = mesh.uvs[i0] * b0 + mesh.uvs[i1] * b1 + mesh.uvs[i2] * b2;
    return hit;
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

ColliderId PhysicsWorld::AddMeshCollider(std::shared_ptr<const MeshData> mesh, int layer, uint64_t userId) {
  ENG_ASSERT(mesh != nullptr, "AddMeshCollider needs a mesh");
  ENG_ASSERT(layer >= 0 && layer < kLayerCount, "collider layer must be in 0..31");
  std::shared_ptr<MeshShape> shape = impl_->ShapeFor(mesh);
  if (!shape) return {};

  uint32_t index;
  if (!impl_->freeSlots.empty()) {
    index = impl_->freeSlots.back();
    impl_->freeSlots.pop_back();
  } else {
    index = uint32_t(impl_->slots.size());
    impl_->slots.emplace_back();
  }
  Impl::Slot& s = impl_->slots[index];
  s.live = true;
  s.shape = std::move(shape);
  s.scaled = std::make_unique<btScaledBvhTriangleMeshShape>(s.shape->bvh.get(), btVector3(1, 1, 1));
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.scaled.get());
  s.object->setUserIndex(int(index));
  s.layer = layer;
  s.userId = userId;
  s.enabled = true;
  s.inWorld = false;
  s.source = nullptr;
  impl_->ApplyPlacement(s, glm::mat4(1.0f));
  ++impl_->liveCount;
  return ColliderId{index, s.generation};
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl_->IsValid(id); }

void PhysicsWorld::SetTransform(ColliderId id, const glm::mat4& localToWorld) {
  impl_->ApplyPlacement(impl_->Resolve(id), localToWorld);
}

void PhysicsWorld::SetLayer(ColliderId id, int layer) { impl_->SetLayer(impl_->Resolve(id), layer); }

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
  Impl::Slot& s = impl_->Resolve(id);
  s.enabled = enabled;
  impl_->UpdateMembership(s);
}

void PhysicsWorld::SetPoseSource(ColliderId id, std::function<ColliderPose()> source) {
  impl_->Resolve(id).source = std::move(source);
}

void PhysicsWorld::Remove(ColliderId id) {
  Impl::Slot& s = impl_->Resolve(id);
  if (s.inWorld) impl_->world.removeCollisionObject(s.object.get());
  const MeshData* mesh = s.shape->mesh.get();
  s.object.reset();
  s.scaled.reset();
  s.shape.reset();
  s.source = nullptr;
  s.live = false;
  s.inWorld = false;
  s.localToWorld = s.worldToLocal = glm::mat4(1.0f);
  if (++s.generation == 0) s.generation = 1;
  impl_->freeSlots.push_back(id.index);
  --impl_->liveCount;
  auto found = impl_->meshes.find(mesh);
  if (found != impl_->meshes.end() && found->second.expired()) impl_->meshes.erase(found);
}

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            uint32_t layerMask) const {
  // Colliders that follow scene objects are brought up to date here, only when they moved, so objects
  // can move freely during a frame without paying for it unless a ray is cast.
  impl_->SyncSources();

  const float length = glm::length(direction);
  if (!Finite(origin) || !Finite(direction) || !(length > 0.0f) || !std::isfinite(length)) {
    LogError(kTag, "ray cast ignored: origin and direction must be finite and the direction non-zero");
    return std::nullopt;
  }
  if (std::isnan(maxDistance) || maxDistance < 0.0f) {
    LogError(kTag, "ray cast ignored: maximum distance must be zero or more");
    return std::nullopt;
  }
  if (layerMask == 0 || impl_->world.getNumCollisionObjects() == 0) return std::nullopt;
  const glm::vec3 dir = direction / length;

  // Bullet needs a finite segment: clip the ray to the bounds of everything in the world, which
  // also keeps an unlimited ray short enough for the narrow phase's float arithmetic.
  btVector3 bmin, bmax;
  impl_->broadphase.getBroadphaseAabb(bmin, bmax);
  const float margin = 1.0f + 1e-3f * (bmax - bmin).length();
  float t0 = 0.0f, t1 = maxDistance;
  for (int axis = 0; axis < 3; ++axis) {
    const float lo = bmin[axis] - margin, hi = bmax[axis] + margin;
    if (std::abs(dir[axis]) < 1e-30f) {
      if (origin[axis] < lo || origin[axis] > hi) return std::nullopt;
      continue;
    }
    float a = (lo - origin[axis]) / dir[axis], b = (hi - origin[axis]) / dir[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (!(t1 > t0)) return std::nullopt;

  NearestTriangle nearest;
  nearest.m_collisionFilterGroup = -1;
  nearest.m_collisionFilterMask = int(layerMask);
  impl_->world.rayTest(ToBt(origin + dir * t0), ToBt(origin + dir * t1), nearest);
  if (!nearest.hasHit() || nearest.triangle < 0) return std::nullopt;
  const float approxT = t0 + nearest.m_closestHitFraction * (t1 - t0);
  return impl_->Refine(nearest.slot, nearest.triangle, origin, dir, approxT, maxDistance);
}

size_t PhysicsWorld::ColliderCount() const { return impl_->liveCount; }

size_t PhysicsWorld::SharedMeshCount() const {
  size_t count = 0;
  for (const auto& entry : impl_->meshes)
    if (!entry.second.expired()) ++count;
  return count;
}

}  // namespace eng
