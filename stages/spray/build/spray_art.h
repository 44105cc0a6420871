#pragma once
// The spray stage's procedural pictures: the splat the can's brush lays down, the mould's plastic, and
// the controller's outline the stencil picker shows its stencils on.
#include <memory>

#include "engine/core/image.h"
#include "scene/models/controllers.h"

namespace eng {
class Texture;
}

namespace scene {

// One splat of spray, `size` texels square, white: a soft round core that fades out, broken by fine
// speckles, with a few droplets flung past its edge, so a run of splats looks sprayed, not stamped.
// Its strongest alpha is well below opaque: paint builds up where the spray lingers.
eng::Image SprayImage(int size);
// The mould's sheet: opaque, faintly grainy pale blue-grey plastic. Light enough that the paint that
// lands on it (source x colour) shows the colour sprayed.
eng::Image MouldImage(int size);
// The shell's top as seen from above, drawn into the top region of its texture layout ([0,1] x
// [0.25,1] of the uv square) as a soft grey shape on clear, `width` x `width` * 3 / 4 texels: the
// backdrop each stencil button stacks its layers on.
eng::Image ShellOutlineImage(game::Controller model, int width);

// The same as textures, made once and shared.
std::shared_ptr<eng::Texture> SprayTexture(int size);
std::shared_ptr<eng::Texture> MouldTexture(int size);
std::shared_ptr<eng::Texture> ShellOutlineTexture(game::Controller model);

}  // namespace scene
