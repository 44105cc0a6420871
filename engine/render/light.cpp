/*
 * Finds a scene's first usable light by walking its object trees and gives that light's travel
 * direction.
 */
#include "engine/render/light.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace eng {
namespace {

Light* FindLight(const Transform& t) {
  const GameObject& o = t.gameObject();
  // An inactive or destroyed object ends the search here, so lights on its descendants are skipped
  // too.
  if (!o.activeSelf() || o.destroyed()) return nullptr;
  for (const auto& c : o.components()) {
    auto* l = dynamic_cast<Light*>(c.get());
    if (l && l->isActiveAndEnabled()) return l;
  }
  for (const Transform* child : t.children()) {
    if (Light* l = FindLight(*child)) return l;
  }
  return nullptr;
}

}  // namespace

Light* Light::Main(const Scene& scene) {
  for (const GameObject* root : scene.roots()) {
    if (Light* l = FindLight(root->transform())) return l;
  }
  return nullptr;
}

glm::vec3 Light::direction() const { return glm::normalize(transform().forward()); }

}  // namespace eng
