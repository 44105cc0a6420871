#pragma once
// The dirty start look of each controller shell: clean plastic under grime, dust and smudges, drawn
// over the shell's uv layout. The dirt lies only where the scraping tool reaches (the top and the walls;
// the underside stays clean), and each model gets just so much of it that the clean stage's threshold
// is met when about 90 % of the dirt has been scraped off: the change counter counts every texel of the
// shell, and clean texels never change, so the dirty share sets how far the reading can fall.
#include <cstddef>
#include <memory>

#include "scene/models/controllers.h"

namespace eng {
class Texture;
}  // namespace eng

namespace scene {

inline constexpr int kShellTextureSize = 512;
// Share of a model's dirt scraped off when its reading reaches the clean stage's threshold.
inline constexpr float kDirtShareAtThreshold = 0.9f;

// How a model's dirty texture covers its shell, in texels of the paint surface.
struct DirtCoverage {
  size_t counted = 0;  // texels the shell's surface covers (what the change counter counts)
  size_t dirty = 0;    // of those, texels that differ from the clean plastic
};

// The dirty texture of `model` (shared while in use; its pixels are drawn when first read or shown).
std::shared_ptr<eng::Texture> DirtTexture(game::Controller model);
// The clean plastic the dirt comes off to (white: the shell material's colour tints it).
std::shared_ptr<eng::Texture> CleanShellTexture();
// What DirtTexture(model) covers, for tuning and tests.
DirtCoverage DirtCoverageOf(game::Controller model);
// The clean stage's threshold reading of `model` (the same table the stage uses).
int CleanThresholdReading(game::Controller model);

}  // namespace scene
