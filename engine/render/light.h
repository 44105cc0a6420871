#pragma once
// A directional light: it shines along its object's forward. The renderer uses the first active one;
// turning its object turns the light. Ambient is a soft sky-to-ground gradient so shadowed sides of
// plastic never go black.
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace eng {

class Scene;

class Light : public Cloneable<Light> {
 public:
  glm::vec3 color{1.0f, 0.97f, 0.92f};
  float intensity = 0.75f;  // bright plastic colours keep their hue under light + ambient
  glm::vec3 ambientSky{0.42f, 0.42f, 0.45f};
  glm::vec3 ambientGround{0.28f, 0.25f, 0.22f};

  // The scene's light: the first active, enabled light in scene order; null if none.
  static Light* Main(const Scene& scene);
  // Unit direction the light travels in, world space.
  glm::vec3 direction() const;
};

}  // namespace eng
