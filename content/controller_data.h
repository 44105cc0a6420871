#pragma once
// One button set for the button stage: the icon sheet and the button colour. Read-only content,
// owned by the catalogue; stages keep references.
#include <glm/vec4.hpp>

#include "content/content_image.h"

struct ControllerData {
  ContentImage Icon;                      // icon sheet; becomes the base material's "_Icon" texture
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // button colour (red, green, blue, alpha, 0 to 1)
};
