/*
 * Casts rays through whole scenes to check that collider components stay in step with the objects
 * that carry them. A component puts its mesh into the physics world that the scene offers as a
 * service, and a hit comes back naming the object. Fixture tests add objects, call FinishBuild,
 * then change transforms, layers, active state or meshes and cast along +z. Destroyed objects get
 * one Step before the cast that must miss them. The last test builds its own scenes, one without a
 * world and one with a bad layer.
 */
#include "engine/physics/mesh_collider.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "physics/test_meshes.h"

namespace eng {
namespace {

// A built scene with a physics world; the world is declared first so it outlives the objects.
struct PhysicsScene : ::testing::Test {
  PhysicsWorld world;
  Scene scene;
  // The service is handed over by address and set before any test adds objects, so the world is
  // already there when colliders are built.
  PhysicsScene() { scene.SetService<PhysicsWorld>(&world); }

  // A quad facing -z / +z at the origin, with its collider.
  GameObject& AddQuad(const std::string& name, GameObject* parent = nullptr) {
    GameObject& o = scene.CreateObject(name, parent);
    o.AddComponent<MeshCollider>(test::Quad());
    return o;
  }
  std::optional<SceneRayHit> CastForward(glm::vec3 origin, uint32_t mask = kDefaultRayLayers) {
    return Physics::Raycast(scene, origin, {0, 0, 1}, kInfiniteRay, mask);
  }
};

TEST_F(PhysicsScene, ColliderFollowsItsObjectAndItsParentsAndReturnsTheObject) {
  GameObject& rig = scene.CreateObject("Rig");
  GameObject& quad = AddQuad("Quad", &rig);
  scene.FinishBuild();

  auto hit = CastForward({0.2f, 0.1f, -5});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, &quad);

  // Moved, turned and scaled through the object and its parent after the build.
  rig.transform().SetPosition({10, 0, 0});
  quad.transform().SetLocalScale({4, 2, 1});
  quad.transform().SetLocalEulerAngles({0, 180, 0});
  // Worked back from the ray: 11.5 less the rig's 10 is 1.5, the half turn makes it -1.5, and the
  // scale of 4 gives -0.375; y is 0.8 / 2 = 0.4.
  hit = CastForward({11.5f, 0.8f, -5});  // local (-0.375, 0.4) after the half turn
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, &quad);
  EXPECT_NEAR(hit->point.z, 0.0f, 1e-4f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
  // Local y lies above local x here, which is triangle 1's side of the diagonal. Texture
  // coordinates are the local point plus 0.5: 0.125 and 0.9.
  EXPECT_EQ(hit->triangleIndex, 1);
  EXPECT_NEAR(hit->textureCoord.x, 0.125f, 1e-4f);
  EXPECT_NEAR(hit->textureCoord.y, 0.9f, 1e-4f);
  EXPECT_FALSE(CastForward({0.2f, 0.1f, -5}).has_value());  // nothing left at the old place
}

TEST_F(PhysicsScene, LayerComesFromTheObjectAndIsReadAtEachCast) {
  GameObject& quad = AddQuad("Quad");
  quad.layer = 5;
  scene.FinishBuild();
  EXPECT_TRUE(CastForward({0, 0, -5}, 1u << 5).has_value());
  EXPECT_FALSE(CastForward({0, 0, -5}, ~(1u << 5)).has_value());
  // Changed after the build with no call on the collider. The default mask leaves this layer out,
  // while kAllLayers still reaches it.
  quad.layer = kIgnoreRaysLayer;
  EXPECT_FALSE(CastForward({0, 0, -5}).has_value());
  EXPECT_TRUE(CastForward({0, 0, -5}, kAllLayers).has_value());
}

TEST_F(PhysicsScene, DisabledComponentOrInactiveObjectIsNotHit) {
  GameObject& rig = scene.CreateObject("Rig");
  GameObject& quad = AddQuad("Quad", &rig);
  scene.FinishBuild();
  auto* collider = quad.GetComponent<MeshCollider>();

  collider->SetEnabled(false);
  EXPECT_FALSE(CastForward({0, 0, -5}).has_value());
  collider->SetEnabled(true);
  EXPECT_TRUE(CastForward({0, 0, -5}).has_value());
  // Only the parent is switched off; the quad's own flag stays as it was, so this covers inherited
  // inactivity.
  rig.SetActive(false);
  EXPECT_FALSE(CastForward({0, 0, -5}).has_value());
  rig.SetActive(true);
  EXPECT_TRUE(CastForward({0, 0, -5}).has_value());
}

TEST_F(PhysicsScene, ObjectsBuiltInactiveJoinWhenFirstShown) {
  GameObject& quad = AddQuad("Quad");
  quad.SetActive(false);
  scene.FinishBuild();
  EXPECT_FALSE(CastForward({0, 0, -5}).has_value());
  quad.SetActive(true);
  auto hit = CastForward({0, 0, -5});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, &quad);
}

TEST_F(PhysicsScene, CopiesKeepTheirColliderAndDestroyedObjectsAreNeverHit) {
  GameObject& original = AddQuad("Quad");
  scene.FinishBuild();
  GameObject& copy = scene.Instantiate(original, nullptr);
  copy.transform().SetPosition({0, 0, 3});
  EXPECT_EQ(world.SharedMeshCount(), 1u);  // one BVH for both

  scene.Destroy(original);
  scene.Step(1.0 / 60);
  auto hit = CastForward({0, 0, -5});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, &copy);
  // From z = -5 to the copy at z = 3; the original at the origin would have given 5.
  EXPECT_NEAR(hit->distance, 8.0f, 1e-4f);

  scene.Destroy(copy);
  scene.Step(1.0 / 60);
  EXPECT_FALSE(CastForward({0, 0, -5}).has_value());
  EXPECT_EQ(world.ColliderCount(), 0u);
}

TEST_F(PhysicsScene, ReplacingTheMeshTakesEffectAtOnce) {
  GameObject& quad = AddQuad("Quad");
  scene.FinishBuild();
  auto* collider = quad.GetComponent<MeshCollider>();
  collider->SetMesh(test::Cube());
  auto hit = CastForward({0, 0, -5});
  ASSERT_TRUE(hit.has_value());
  // The cube's near face is at z = -0.5, half a unit before the quad it replaced.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
  collider->SetMesh(nullptr);
  EXPECT_FALSE(CastForward({0, 0, -5}).has_value());
}

TEST(PhysicsSceneSetup, MissingWorldOrBadLayerIsLoggedNotFatal) {
  std::vector<std::string> errors;
  SetLogSink([&](LogLevel level, const char*, const std::string& m) {
    if (level == LogLevel::Error) errors.push_back(m);
  });
  {
    Scene bare;
    bare.CreateObject("Quad").AddComponent<MeshCollider>(test::Quad());
    bare.FinishBuild();
    EXPECT_FALSE(Physics::Raycast(bare, {0, 0, -5}, {0, 0, 1}).has_value());
  }
  // Counted over the build, the cast and the scene's teardown together.
  EXPECT_EQ(errors.size(), 2u);

  errors.clear();
  PhysicsWorld world;
  {
    Scene scene;
    scene.SetService<PhysicsWorld>(&world);
    GameObject& quad = scene.CreateObject("Quad");
    quad.layer = 40;
    quad.AddComponent<MeshCollider>(test::Quad());
    scene.FinishBuild();
    EXPECT_TRUE(Physics::Raycast(scene, {0, 0, -5}, {0, 0, 1}, kInfiniteRay, 1u).has_value());
    EXPECT_TRUE(Physics::Raycast(scene, {0, 0, -5}, {0, 0, 1}, kInfiniteRay, 1u).has_value());
  }
  // Two casts but one error: a bad layer is not reported again at each cast. Both hit with mask
  // 1u, so the object counts as layer 0.
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(world.ColliderCount(), 0u);
  // The sink refers to the local errors vector, so it must be gone before the test returns.
  SetLogSink({});
}

}  // namespace
}  // namespace eng
