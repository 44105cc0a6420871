// Ray casts against one 20,000-triangle mesh collider: the cost the scraping tool and the sticker
// stamp pay every frame. Goal: at most 10 µs per ray.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/physics_world.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Latitude/longitude sphere of radius 1 with 2 * 100 * 100 = 20,000 triangles.
std::shared_ptr<eng::MeshData> Sphere20k() {
  constexpr int kRings = 100, kSegments = 100;
  auto mesh = std::make_shared<eng::MeshData>();
  for (int r = 0; r <= kRings; ++r) {
    const float theta = kPi * float(r) / kRings;
    for (int s = 0; s <= kSegments; ++s) {
      const float phi = 2.0f * kPi * float(s) / kSegments;
      mesh->positions.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
      mesh->uvs.push_back({float(s) / kSegments, float(r) / kRings});
    }
  }
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const uint32_t a = uint32_t(r * (kSegments + 1) + s), b = a + kSegments + 1;
      mesh->indices.insert(mesh->indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return mesh;
}

struct Ray {
  glm::vec3 origin, direction;
};

// Rays from a shell around the sphere aimed near its centre, so consecutive casts touch different
// parts of the BVH instead of one hot path.
std::vector<Ray> RaysAt(glm::vec3 centre, float spread) {
  std::vector<Ray> rays;
  for (int i = 0; i < 256; ++i) {
    const float a = 0.7f * float(i), b = 0.3f * float(i);
    const glm::vec3 origin = centre + 5.0f * glm::vec3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
    const glm::vec3 aim = centre + spread * glm::vec3(std::sin(1.3f * float(i)), std::cos(0.9f * float(i)), 0.0f);
    rays.push_back({origin, glm::normalize(aim - origin)});
  }
  return rays;
}

void Cast(benchmark::State& state, const eng::PhysicsWorld& world, const std::vector<Ray>& rays, bool expectHits) {
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& ray = rays[i++ & 255];
    auto hit = world.Raycast(ray.origin, ray.direction, eng::kInfiniteRay, eng::kAllLayers);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  if ((hits > 0) != expectHits) state.SkipWithError(expectHits ? "rays missed the mesh" : "a miss ray hit");
}

void BM_RaycastHit20kTriangles(benchmark::State& state) {
  eng::PhysicsWorld world;
  world.AddMeshCollider(Sphere20k(), 0, 1);
  Cast(state, world, RaysAt({0, 0, 0}, 0.6f), true);
}
BENCHMARK(BM_RaycastHit20kTriangles);

// Same mesh moved, turned and scaled unevenly: the scaled-BVH path.
void BM_RaycastHit20kTrianglesPlaced(benchmark::State& state) {
  eng::PhysicsWorld world;
  eng::ColliderId id = world.AddMeshCollider(Sphere20k(), 0, 1);
  const glm::vec3 centre(3, -2, 8);
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
  m = glm::rotate(m, 0.7f, glm::vec3(0.3f, 1.0f, 0.2f));
  m = glm::scale(m, glm::vec3(1.5f, 0.8f, 1.2f));
  world.SetTransform(id, m);
  Cast(state, world, RaysAt(centre, 0.5f), true);
}
BENCHMARK(BM_RaycastHit20kTrianglesPlaced);

// Rays that cross a corner of the sphere's bounding box but pass beside the sphere itself, so the
// BVH is walked and no triangle is met.
void BM_RaycastMiss20kTriangles(benchmark::State& state) {
  eng::PhysicsWorld world;
  world.AddMeshCollider(Sphere20k(), 0, 1);
  std::vector<Ray> rays;
  for (int i = 0; i < 256; ++i) {
    const float t = float(i) / 255.0f;
    const float y = (i & 1) ? 0.72f + 0.25f * t : -0.72f - 0.25f * t;  // y^2 + z^2 > 1: off the sphere
    rays.push_back({{-5.0f, y, 0.72f}, {1, 0, 0}});
  }
  Cast(state, world, rays, false);
}
BENCHMARK(BM_RaycastMiss20kTriangles);

}  // namespace

// The 20,000-triangle mesh plus 50 small colliders that follow (unmoving) scene objects: the price of
// checking every followed placement before each cast.
void BM_RaycastHit20kTrianglesWith50Followers(benchmark::State& state) {
  eng::PhysicsWorld world;
  world.AddMeshCollider(Sphere20k(), 0, 1);
  auto small = std::make_shared<eng::MeshData>();
  small->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  small->indices = {0, 1, 2};
  std::vector<glm::mat4> placements;
  for (int i = 0; i < 50; ++i) placements.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(20.0f + float(i), 0, 0)));
  for (int i = 0; i < 50; ++i) {
    eng::ColliderId id = world.AddMeshCollider(small, 1, uint64_t(i + 2));
    world.SetPoseSource(id, [&placements, i] { return eng::ColliderPose{placements[size_t(i)], 1}; });
  }
  Cast(state, world, RaysAt({0, 0, 0}, 0.6f), true);
}
BENCHMARK(BM_RaycastHit20kTrianglesWith50Followers);
