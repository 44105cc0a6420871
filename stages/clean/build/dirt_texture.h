#pragma once
// The dirty start look of each controller shell: clean plastic under grime, dust and smudges, drawn
// over the shell's uv layout. The dirt lies on the top cap and the rounded top edge, what the clean
// stage's camera looks down on and the scraping tool sweeps; the sides and the underside stay clean.
// The change counter counts those same texels only (DirtCountedTexels), and each model gets just so
// much dirt that the clean stage's threshold is met when about 90 % of it has been scraped off: clean
// texels never change, so the dirty share sets how far the reading can fall.
//
// (Dirt on the upper band of the sides, as there was, weighed far more than it shows: the sides' uv
// strip gives a thin band many texels, and from the clean camera the far side is hidden and the long
// sides are seen edge-on. A player who had cleaned every bit they could see was left short of the
// threshold until they had run the blade along every rim.)
#include <cstddef>
#include <memory>

#include "scene/models/controllers.h"

namespace eng {
struct MeshData;
class TexelMask;
class Texture;
}  // namespace eng

namespace scene {

inline constexpr int kShellTextureSize = 512;
// The shell's top map's lower edge in v: the top cap and the rounded top edge are laid out above it,
// the sides and the underside below.
inline constexpr float kDirtTopMapV = 0.245f;
// Share of a model's dirt scraped off when its reading reaches the clean stage's threshold.
inline constexpr float kDirtShareAtThreshold = 0.9f;

// How a model's dirty texture covers its shell, in texels of the paint surface.
struct DirtCoverage {
  size_t counted = 0;  // texels the change counter counts (DirtCountedTexels)
  size_t dirty = 0;    // of those, texels that differ from the clean plastic
};

// The dirty texture of `model` (shared while in use; its pixels are drawn when first read or shown).
std::shared_ptr<eng::Texture> DirtTexture(game::Controller model);
// The texels of `model`'s paint surface that can carry dirt and that its change counter counts: the
// top cap and the rounded top edge (shared; made when first asked for, from `shell` when given: the
// model's full-detail shell mesh, so it need not be built again). Safe from any thread.
std::shared_ptr<const eng::TexelMask> DirtCountedTexels(game::Controller model);
std::shared_ptr<const eng::TexelMask> DirtCountedTexels(game::Controller model, const eng::MeshData& shell);
// The clean plastic the dirt comes off to (white: the shell material's colour tints it).
std::shared_ptr<eng::Texture> CleanShellTexture();
// What DirtTexture(model) covers, for tuning and tests.
DirtCoverage DirtCoverageOf(game::Controller model);
// The clean stage's threshold reading of `model` (the same table the stage uses).
int CleanThresholdReading(game::Controller model);

}  // namespace scene
