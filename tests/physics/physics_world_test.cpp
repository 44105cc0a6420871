/*
 * Drives the physics world directly, without scenes: colliders are added from mesh data with a
 * layer and a user id, placed by matrix or by a pose callback, and probed with rays. Expected hits
 * are worked out by hand or from the same matrix, then compared with the reported point, normal,
 * distance, triangle and texture coordinate. Other tests follow a collider's life through
 * disabling, removal, slot reuse and the sharing of mesh data. Bad input must log an error and
 * give an invalid id or no hit, which the log guard lets the last test count.
 */
#include "engine/physics/physics_world.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/log.h"
#include "physics/test_meshes.h"

namespace eng {
namespace {

using test::Cube;
using test::Quad;

// Captures error lines for the life of the guard.
struct LogCapture {
  std::vector<std::string> errors;
  LogCapture() {
    SetLogSink([this](LogLevel level, const char*, const std::string& m) {
      if (level == LogLevel::Error) errors.push_back(m);
    });
  }
  // The sink holds this guard's address, so it has to be replaced before the guard dies.
  ~LogCapture() { SetLogSink({}); }
};

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tol, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// Scale acts first, then the turn, then the move, so the scale runs along the mesh's own axes and
// the move is not scaled.
glm::mat4 Trs(glm::vec3 t, glm::vec3 eulerDegrees, glm::vec3 s) {
  glm::quat r = glm::quat(glm::radians(eulerDegrees));
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

// One placement of the unit quad with a point on it. The quad is split along the diagonal y = x:
// points below it, such as (0.3, -0.2), belong to triangle 0, points above it to triangle 1.
struct PlacementCase {
  const char* name;
  glm::mat4 localToWorld;
  glm::vec2 localPoint;  // on the quad, in its own x/y
  int triangle;          // which of the quad's two triangles holds localPoint
};

TEST(PhysicsWorld, HitsOnPlacedQuadReportPointNormalTriangleAndTextureCoordinate) {
  // Uneven scale tells a proper normal transform from one that just multiplies by the matrix, and
  // the negative scale flips the winding, which must change neither the triangle index nor the
  // front normal.
  const PlacementCase cases[] = {
      {"identity", glm::mat4(1.0f), {0.3f, -0.2f}, 0},
      {"moved", Trs({4, -2, 7}, {0, 0, 0}, {1, 1, 1}), {-0.25f, 0.2f}, 1},
      {"turned", Trs({0, 0, 0}, {30, 60, 15}, {1, 1, 1}), {0.1f, -0.35f}, 0},
      {"scaled unevenly", Trs({0, 0, 0}, {0, 0, 0}, {3, 0.5f, 2}), {-0.4f, 0.1f}, 1},
      {"mirrored", Trs({1, 2, 3}, {0, 0, 0}, {-2, 1, 1}), {0.2f, 0.4f}, 1},
      {"moved, turned and scaled", Trs({-5, 3, 1}, {-20, 135, 40}, {2, 4, 0.25f}), {0.35f, -0.1f}, 0},
  };
  for (const PlacementCase& c : cases) {
    PhysicsWorld world;
    ColliderId id = world.AddMeshCollider(Quad(), 0, 77);
    world.SetTransform(id, c.localToWorld);

    const glm::vec3 target(c.localToWorld * glm::vec4(c.localPoint, 0.0f, 1.0f));
    // The surface normal of a transformed plane goes through the inverse transpose.
    const glm::vec3 normal = glm::normalize(glm::transpose(glm::inverse(glm::mat3(c.localToWorld))) *
                                            glm::vec3(0, 0, 1));
    const glm::vec3 tangent = glm::normalize(glm::vec3(c.localToWorld * glm::vec4(1, 0, 0, 0)));
    // The sideways part keeps the ray off the normal, so a mix-up of ray direction and surface
    // normal shows. It still runs against the normal, and so meets the front.
    const glm::vec3 dir = glm::normalize(-normal + 0.3f * tangent);  // oblique, from the front
    const glm::vec3 origin = target - dir * 3.0f;

    // The direction is five units long on purpose: the distance must still come out as 3 world
    // units, not 3 / 5 of the direction's length.
    auto hit = world.Raycast(origin, dir * 5.0f, 100.0f, kAllLayers);
    ASSERT_TRUE(hit.has_value()) << c.name;
    ExpectNear(hit->point, target, 1e-4f, c.name);
    ExpectNear(hit->normal, normal, 1e-4f, c.name);
    EXPECT_NEAR(hit->distance, 3.0f, 1e-4f) << c.name;
    EXPECT_EQ(hit->triangleIndex, c.triangle) << c.name;
    // The quad spans -0.5 to 0.5 in its own x and y, so the texture coordinate is the local point
    // plus 0.5 whatever the placement.
    EXPECT_NEAR(hit->textureCoord.x, c.localPoint.x + 0.5f, 1e-4f) << c.name;
    EXPECT_NEAR(hit->textureCoord.y, c.localPoint.y + 0.5f, 1e-4f) << c.name;
    EXPECT_EQ(hit->userId, 77u) << c.name;

    // The same spot from behind: same point, normal turned to face this ray.
    auto back = world.Raycast(target + dir * 2.0f, -dir, 100.0f, kAllLayers);
    ASSERT_TRUE(back.has_value()) << c.name;
    ExpectNear(back->point, target, 1e-4f, c.name);
    ExpectNear(back->normal, -normal, 1e-4f, c.name);
  }
}

TEST(PhysicsWorld, RayFromInsideClosedMeshHitsTheInnerFaceFacingTheRay) {
  PhysicsWorld world;
  ColliderId id = world.AddMeshCollider(Cube(), 0, 1);
  world.SetTransform(id, Trs({10, 0, 0}, {0, 0, 0}, {2, 2, 2}));  // spans x 9..11
  // The ray starts in the cube's middle, one unit from the face at x = 11. That face is met from
  // its back, so back faces must not be skipped, and its normal is turned inwards to -x.
  auto hit = world.Raycast({10, 0.2f, 0.1f}, {1, 0, 0}, kInfiniteRay, kAllLayers);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 1.0f, 1e-5f);
  ExpectNear(hit->point, {11, 0.2f, 0.1f}, 1e-5f, "inner face");
  ExpectNear(hit->normal, {-1, 0, 0}, 1e-5f, "inner face");
  // Pointing away from a surface that lies behind the origin finds nothing.
  EXPECT_FALSE(world.Raycast({12, 0, 0}, {1, 0, 0}, kInfiniteRay, kAllLayers).has_value());
}

TEST(PhysicsWorld, NearestOfSeveralCollidersWinsAndLayerMasksExcludeTheRest) {
  PhysicsWorld world;
  auto quad = Quad();
  ColliderId nearA = world.AddMeshCollider(quad, 3, 1);
  // Layer 31 is the top bit of the 32-bit mask, the edge case for the shift.
  ColliderId farB = world.AddMeshCollider(quad, 31, 2);
  world.SetTransform(nearA, Trs({0, 0, 1}, {0, 0, 0}, {1, 1, 1}));
  world.SetTransform(farB, Trs({0, 0, 4}, {0, 0, 0}, {1, 1, 1}));
  // Both colliders were given the same mesh pointer, so its data is held once.
  EXPECT_EQ(world.SharedMeshCount(), 1u);

  // Zero can stand for a miss because the colliders carry user ids 1 and 2.
  struct MaskCase { uint32_t mask; uint64_t expectedUser; };  // 0 = no hit
  const MaskCase cases[] = {
      {kAllLayers, 1}, {1u << 3, 1}, {1u << 31, 2}, {~(1u << 3), 2}, {1u << 5, 0}, {0, 0},
  };
  for (const MaskCase& c : cases) {
    auto hit = world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, c.mask);
    EXPECT_EQ(hit.has_value() ? hit->userId : 0u, c.expectedUser) << "mask " << std::hex << c.mask;
  }

  // The near quad would win by distance, but its new layer is outside the default mask, so the ray
  // passes through to the far one.
  world.SetLayer(nearA, kIgnoreRaysLayer);
  auto hit = world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, kDefaultRayLayers);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->userId, 2u);
}

TEST(PhysicsWorld, DisabledCollidersAreIgnoredUntilEnabledAgain) {
  PhysicsWorld world;
  ColliderId id = world.AddMeshCollider(Quad(), 0, 5);
  world.SetEnabled(id, false);
  world.SetTransform(id, Trs({0, 0, 2}, {0, 0, 0}, {1, 1, 1}));  // moved while disabled
  EXPECT_FALSE(world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, kAllLayers).has_value());
  world.SetEnabled(id, true);
  auto hit = world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, kAllLayers);
  ASSERT_TRUE(hit.has_value());
  // 7 is from z = -5 to z = 2: the move made while disabled was kept, not lost.
  EXPECT_NEAR(hit->distance, 7.0f, 1e-5f);
}

TEST(PhysicsWorld, MaxDistanceLimitsTheRay) {
  PhysicsWorld world;
  world.AddMeshCollider(Quad(), 0, 1);
  struct DistanceCase { float maxDistance; bool hits; };
  // The quad is 3 units away and the direction is 2 long. A limit counted in direction lengths
  // would let 2.99 reach almost 6 units and hit; it must miss, so the limit is in world units.
  const DistanceCase cases[] = {{2.99f, false}, {3.01f, true}, {1e9f, true}, {kInfiniteRay, true}, {0.0f, false}};
  for (const DistanceCase& c : cases)
    EXPECT_EQ(world.Raycast({0.1f, 0.1f, -3}, {0, 0, 2}, c.maxDistance, kAllLayers).has_value(), c.hits)
        << "maxDistance " << c.maxDistance;
  // A ray from far away along an unlimited length still lands precisely.
  auto far = world.Raycast({0.1f, 0.1f, -50000}, {0, 0, 1}, kInfiniteRay, kAllLayers);
  ASSERT_TRUE(far.has_value());
  // Neighbouring floats near 50000 are about 0.004 apart, so a distance wrong by a single step
  // would already break this tolerance.
  EXPECT_NEAR(far->point.z, 0.0f, 1e-3f);
}

TEST(PhysicsWorld, RemovedCollidersAreNeverHitAndTheirIdsStayInvalid) {
  PhysicsWorld world;
  auto quad = Quad();
  ColliderId first = world.AddMeshCollider(quad, 0, 1);
  ColliderId second = world.AddMeshCollider(quad, 0, 2);
  world.SetTransform(second, Trs({0, 0, 3}, {0, 0, 0}, {1, 1, 1}));
  world.Remove(first);
  EXPECT_FALSE(world.IsValid(first));
  auto hit = world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, kAllLayers);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->userId, 2u);

  // The freed slot is reused under a new generation: the old id does not name the newcomer.
  ColliderId reused = world.AddMeshCollider(Cube(), 0, 3);
  // Index alone does not identify a collider. The slot is the same, and only the generation keeps
  // the old id from reaching the cube.
  EXPECT_EQ(reused.index, first.index);
  EXPECT_FALSE(world.IsValid(first));
  EXPECT_TRUE(world.IsValid(reused));
  // The second collider still holds the quad's data and the new one brings the cube's. Removing
  // the first did not drop data that another collider was using.
  EXPECT_EQ(world.SharedMeshCount(), 2u);

  world.Remove(second);
  world.Remove(reused);
  EXPECT_EQ(world.ColliderCount(), 0u);
  // Mesh data goes with the last collider that uses it.
  EXPECT_EQ(world.SharedMeshCount(), 0u);
  EXPECT_FALSE(world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, kAllLayers).has_value());
}

TEST(PhysicsWorld, ColliderScaledToZeroIsNotHitUntilItHasSizeAgain) {
  PhysicsWorld world;
  ColliderId id = world.AddMeshCollider(Quad(), 0, 1);
  // A zero scale has no inverse, so a ray cannot be taken into the mesh's space. The collider must
  // drop out of casts yet stay registered, since the next transform brings it back.
  world.SetTransform(id, Trs({0, 0, 0}, {0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, kAllLayers).has_value());
  world.SetTransform(id, Trs({0, 0, 0}, {0, 0, 0}, {2, 2, 2}));
  // At x = 0.9 the ray hits only if the new scale took effect: the quad now reaches to 1.0, while
  // at scale 1 it would end at 0.5.
  EXPECT_TRUE(world.Raycast({0.9f, 0, -5}, {0, 0, 1}, kInfiniteRay, kAllLayers).has_value());
}

TEST(PhysicsWorld, FollowingColliderPicksUpPoseChangesBeforeEachCast) {
  PhysicsWorld world;
  ColliderId id = world.AddMeshCollider(Quad(), 0, 1);
  ColliderPose pose{Trs({0, 0, 2}, {0, 0, 0}, {1, 1, 1}), 4};
  int reads = 0;
  // The callback refers to the local pose, so later edits to it are seen without setting the
  // source again. It also supplies the layer: the collider was added on 0 but is found on 4.
  world.SetPoseSource(id, [&] {
    ++reads;
    return pose;
  });
  auto hit = world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, 1u << 4);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 7.0f, 1e-5f);

  pose.localToWorld = Trs({0, 0, 6}, {0, 0, 0}, {1, 1, 1});
  pose.layer = 6;
  EXPECT_FALSE(world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, 1u << 4).has_value());
  hit = world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, 1u << 6);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 11.0f, 1e-5f);
  // One read for each of the three casts, the missed one included, and none when the source was
  // set.
  EXPECT_EQ(reads, 3);

  // An empty source ends the following but keeps the last pose read. The identity pose set next
  // would give a distance of 5, yet it stays at 11.
  world.SetPoseSource(id, {});
  pose.localToWorld = glm::mat4(1.0f);
  hit = world.Raycast({0, 0, -5}, {0, 0, 1}, kInfiniteRay, kAllLayers);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 11.0f, 1e-5f);
}

TEST(PhysicsWorld, BadMeshesAndBadRaysAreLoggedAndHitNothing) {
  LogCapture log;
  PhysicsWorld world;
  auto empty = std::make_shared<MeshData>();
  auto badIndex = std::make_shared<MeshData>(*Quad());
  // The four bad meshes are one with no data, one with an index past the vertices, one whose index
  // count is not a multiple of three, and one with a NaN position.
  badIndex->indices[4] = 9;
  auto partial = std::make_shared<MeshData>(*Quad());
  partial->indices.pop_back();
  auto nan = std::make_shared<MeshData>(*Quad());
  nan->positions[2].y = std::numeric_limits<float>::quiet_NaN();
  for (const auto& mesh : {empty, badIndex, partial, nan})
    EXPECT_FALSE(world.AddMeshCollider(mesh, 0, 1)) << "mesh " << log.errors.size();
  // One error per mesh, and no half-added collider left behind.
  EXPECT_EQ(log.errors.size(), 4u);
  EXPECT_EQ(world.ColliderCount(), 0u);

  // A good quad in the rays' path makes sure the misses below come from the bad rays and not from
  // an empty world.
  world.AddMeshCollider(Quad(), 0, 1);
  log.errors.clear();
  // In turn: a direction without length, a negative limit and a NaN origin. Each is refused with
  // an error of its own.
  EXPECT_FALSE(world.Raycast({0, 0, -5}, {0, 0, 0}, kInfiniteRay, kAllLayers).has_value());
  EXPECT_FALSE(world.Raycast({0, 0, -5}, {0, 0, 1}, -1.0f, kAllLayers).has_value());
  EXPECT_FALSE(world.Raycast({0, std::nanf(""), -5}, {0, 0, 1}, kInfiniteRay, kAllLayers).has_value());
  EXPECT_EQ(log.errors.size(), 3u);
}

}  // namespace
}  // namespace eng
