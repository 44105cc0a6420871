#pragma once
// One stencil for the spray stage: its layers in spraying order. Read-only content, owned by the
// catalogue; stages keep references.
#include <vector>

#include <glm/vec4.hpp>

#include "content/content_image.h"

// One stencil layer: its mask and its authored colour (the player picks the colour actually sprayed).
struct Decal {
  ContentImage texture;
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

struct DecalData {
  ContentImage icon;          // picture of the whole stencil (catalogue browsing only)
  std::vector<Decal> decals;  // layer k (from 1) is decals[k - 1]; never empty once read
};
