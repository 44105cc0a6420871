#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace eng {
namespace {

struct Frustum {
  glm::vec4 planes[6];
  // Sphere test; planes point inwards.
  bool Sees(const glm::vec3& c, float r) const {
    for (const auto& p : planes) {
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    }
    return true;
  }
};

Frustum MakeFrustum(const glm::mat4& vp) {
  // Gribb–Hartmann: the planes are sums and differences of the matrix's rows.
  glm::vec4 row[4];
  for (int i = 0; i < 4; ++i) row[i] = glm::vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]);
  Frustum f;
  f.planes[0] = row[3] + row[0];
  f.planes[1] = row[3] - row[0];
  f.planes[2] = row[3] + row[1];
  f.planes[3] = row[3] - row[1];
  f.planes[4] = row[3] + row[2];
  f.planes[5] = row[3] - row[2];
  for (auto& p : f.planes) p /= glm::length(glm::vec3(p));
  return f;
}

struct Gatherer {
  const Frustum& frustum;
  glm::vec3 eye;
  glm::vec3 forward;
  DrawList& out;

  void Visit(const Transform& t) {
    const GameObject& o = t.gameObject();
    if (!o.activeSelf() || o.destroyed()) return;  // an inactive object hides its whole subtree
    for (const auto& c : o.components()) {
      Component* comp = c.get();
      if (!comp->isActiveAndEnabled()) continue;
      if (auto* mr = dynamic_cast<const MeshRenderer*>(comp)) {
        AddRenderer(*mr, t);
      } else if (auto* ps = dynamic_cast<const ParticleSystem*>(comp)) {
        if (!ps->particles().empty()) out.particles.push_back(ps);
      } else if (!out.light) {
        if (auto* l = dynamic_cast<const Light*>(comp)) out.light = l;
      }
    }
    for (const Transform* child : t.children()) Visit(*child);
  }

  void AddRenderer(const MeshRenderer& mr, const Transform& t) {
    const Mesh* mesh = mr.mesh().get();
    if (!mesh || mr.materialCount() == 0) return;
    const glm::mat4& model = t.localToWorld();
    glm::vec3 localCenter = (mesh->boundsMin() + mesh->boundsMax()) * 0.5f;
    glm::vec3 center = glm::vec3(model * glm::vec4(localCenter, 1.0f));
    float scale = std::max(
        {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    float radius = glm::length(mesh->boundsMax() - mesh->boundsMin()) * 0.5f * scale;
    if (mr.castShadow) out.shadows.push_back(ShadowItem{mesh, model, mr.shadowPlaneY});
    if (!frustum.Sees(center, radius)) return;
    float distance = glm::dot(center - eye, forward);
    // Materials beyond the last sub-mesh draw that sub-mesh again, over it: layers of paint or decals
    // that share the body's surface.
    const uint32_t subs = mesh->subMeshCount();
    if (subs == 0) return;
    for (uint32_t i = 0; i < uint32_t(mr.materialCount()); ++i) {
      const Material& m = mr.sharedMaterial(i);
      DrawItem item{mesh, std::min(i, subs - 1), &m, model, distance};
      (m.blend == BlendMode::Opaque ? out.opaque : out.transparent).push_back(item);
    }
  }
};

}  // namespace

void DrawList::Clear() {
  opaque.clear();
  transparent.clear();
  shadows.clear();
  particles.clear();
  light = nullptr;
}

void BuildDrawList(const Scene& scene, const Camera& camera, DrawList& out) {
  out.Clear();
  Frustum frustum = MakeFrustum(camera.ViewProjection());
  const Transform& ct = camera.transform();
  Gatherer g{frustum, ct.position(), ct.forward(), out};
  for (const GameObject* root : scene.roots()) g.Visit(root->transform());

  std::stable_sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.distance < b.distance;
  });
  std::stable_sort(out.transparent.begin(), out.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.distance > b.distance;
  });
}

}  // namespace eng
