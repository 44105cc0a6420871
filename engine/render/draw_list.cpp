#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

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
  // Box test: false only when the whole box lies outside one plane.
  bool SeesBox(const glm::vec3& lo, const glm::vec3& hi) const {
    for (const auto& p : planes) {
      const glm::vec3 n(p);
      const glm::vec3 far(n.x >= 0.0f ? hi.x : lo.x, n.y >= 0.0f ? hi.y : lo.y, n.z >= 0.0f ? hi.z : lo.z);
      if (glm::dot(n, far) + p.w < 0.0f) return false;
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

// The world-space box around where the planar shadow of `mesh` placed by `model` falls on y = planeY
// along the light l (l.y < 0): the box's corners, flattened as the shadow's vertices are.
void ShadowFootprint(const ShadowItem& s, const glm::vec3& l, glm::vec3* lo, glm::vec3* hi) {
  const glm::vec3 bmin = s.mesh->boundsMin(), bmax = s.mesh->boundsMax();
  *lo = glm::vec3(INFINITY);
  *hi = glm::vec3(-INFINITY);
  for (int c = 0; c < 8; ++c) {
    const glm::vec3 corner(c & 1 ? bmax.x : bmin.x, c & 2 ? bmax.y : bmin.y, c & 4 ? bmax.z : bmin.z);
    const glm::vec3 p = glm::vec3(s.model * glm::vec4(corner, 1.0f));
    const glm::vec3 onPlane = p + l * ((s.planeY - p.y) / l.y);
    *lo = glm::min(*lo, onPlane);
    *hi = glm::max(*hi, onPlane);
  }
}

// The shaders whose output alpha is the texture's times "_Color"'s (the base shader's is always 1).
bool AlphaFollowsColor(const std::string& shader) {
  return shader == "standard" || shader == "vertexlit" || shader == "unlit" || shader == "liquid" ||
         shader == "mould" || shader == "particle";
}

// A blended material of one of those shaders with a clear "_Color" leaves every pixel as it was: alpha
// blending and adding both weigh it by its alpha of 0, and neither writes depth. Colour layers wait so
// on the shells until a stage gives them a colour.
bool DrawsNothing(const Material& m) {
  return m.blend != BlendMode::Opaque && m.color().a <= 0.0f && AlphaFollowsColor(m.shader());
}

struct Gatherer {
  const Frustum& frustum;
  glm::vec3 eye;
  glm::vec3 forward;
  float projY;  // the projection's y scale: a sphere of radius r at distance d spans r projY / d of the screen
  DrawList& out;
  std::vector<ShadowItem>& casters;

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
    const Mesh* full = mr.mesh().get();
    if (!full || mr.materialCount() == 0) return;
    const glm::mat4& model = t.localToWorld();
    glm::vec3 localCenter = (full->boundsMin() + full->boundsMax()) * 0.5f;
    glm::vec3 center = glm::vec3(model * glm::vec4(localCenter, 1.0f));
    float scale = std::max(
        {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    float radius = glm::length(full->boundsMax() - full->boundsMin()) * 0.5f * scale;
    const bool seen = frustum.Sees(center, radius);
    if (!seen && !mr.castShadow) return;
    float distance = glm::dot(center - eye, forward);
    // A camera inside the sphere sees it fill the screen.
    const float screenShare = distance > radius ? radius * projY / distance : INFINITY;
    const Mesh* mesh = mr.MeshForScreenShare(screenShare);
    if (mr.castShadow)
      casters.push_back(ShadowItem{mr.shadowMesh ? mr.shadowMesh.get() : mesh, model, mr.shadowPlaneY});
    if (!seen) return;
    // Materials beyond the last sub-mesh draw that sub-mesh again, over it: layers of paint or decals
    // that share the body's surface.
    const uint32_t subs = mesh->subMeshCount();
    if (subs == 0) return;
    for (uint32_t i = 0; i < uint32_t(mr.materialCount()); ++i) {
      const Material& m = mr.sharedMaterial(i);
      if (DrawsNothing(m)) continue;
      DrawItem item{mesh, std::min(i, subs - 1), &m, model, distance, radius};
      (m.blend == BlendMode::Opaque ? out.opaque : out.transparent).push_back(item);
    }
  }
};

}  // namespace

glm::vec3 DefaultLightDirection() { return glm::normalize(glm::vec3(0.3f, -1.0f, 0.4f)); }

glm::vec3 ShadowDirection(const glm::vec3& light) {
  const float minDrop = std::sin(glm::radians(kShadowMinElevationDeg));
  const glm::vec2 across(light.x, light.z);
  const float acrossLength = glm::length(across);
  if (-light.y >= minDrop * glm::length(light) || acrossLength <= 0.0f) return glm::normalize(light);
  const glm::vec2 heading = across / acrossLength * std::cos(glm::radians(kShadowMinElevationDeg));
  return {heading.x, -minDrop, heading.y};
}

void DrawList::Clear() {
  opaque.clear();
  transparent.clear();
  shadows.clear();
  shadowCasters.clear();
  particles.clear();
  light = nullptr;
  lightDir = DefaultLightDirection();
  shadowDir = ShadowDirection(lightDir);
}

void BuildDrawList(const Scene& scene, const Camera& camera, DrawList& out) {
  out.Clear();
  const glm::mat4 projection = camera.ProjectionMatrix();
  Frustum frustum = MakeFrustum(projection * camera.ViewMatrix());
  const Transform& ct = camera.transform();
  Gatherer g{frustum, ct.position(), ct.forward(), std::fabs(projection[1][1]), out, out.shadowCasters};
  for (const GameObject* root : scene.roots()) g.Visit(root->transform());
  if (out.light) out.lightDir = out.light->direction();
  out.shadowDir = ShadowDirection(out.lightDir);

  // A shadow is drawn when the camera sees where it falls, wherever its caster is.
  if (out.lightDir.y < -kShadowMinLightDrop) {
    for (const ShadowItem& s : out.shadowCasters) {
      glm::vec3 lo, hi;
      ShadowFootprint(s, out.shadowDir, &lo, &hi);
      if (!frustum.SeesBox(lo, hi)) continue;
      out.shadows.push_back(s);
      out.shadows.back().footprintMin = lo;
      out.shadows.back().footprintMax = hi;
    }
    // The renderer finds each plane's receivers once for all the shadows on it.
    std::stable_sort(out.shadows.begin(), out.shadows.end(),
                     [](const ShadowItem& a, const ShadowItem& b) { return a.planeY < b.planeY; });
  }

  // Opaque surfaces go front to back by the far side of their bounds, so what is in front fills its
  // pixels first and the depth test spares the shading of what it hides. The far side rather than
  // the centre: a big background (the floor, a wall, the counter) reaches close to the camera with a
  // centre well in front of the props it stands behind, and would otherwise be shaded under them all.
  std::stable_sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.distance + a.radius < b.distance + b.radius;
  });
  std::stable_sort(out.transparent.begin(), out.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.distance > b.distance;
  });
}

}  // namespace eng
