#pragma once
// Pictures the dips need: the clean liquid and, per controller model, the hole mask the liquid shader
// cuts out while the shell is under the surface ("_MainTex_2": alpha x red over one half is cut, a
// lower value darkens the liquid like a meniscus).
#include <functional>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/image.h"
#include "engine/core/mesh_data.h"

namespace eng {
class Texture;
}

namespace scene {

// A plain texture of the clean liquid, size x size.
std::shared_ptr<eng::Texture> LiquidTexture(const glm::vec4& color, int size);

// The shell's footprint on the liquid disc: every triangle of `shell`, placed by `shellToLiquid`
// (shell space to the liquid's space, whose disc of `liquidRadius` lies in x/z with uv 0.5 + xz / 2r),
// is projected straight onto the disc and filled at full strength; a narrow ring around it fades from
// below the cut-off to nothing. size x size texels, rows bottom-up like the uvs.
eng::Image HoleMaskImage(const eng::MeshData& shell, const glm::mat4& shellToLiquid, float liquidRadius, int size);

// The mask as a clamped texture, drawn when first shown: the shell is made by `makeShell` only then.
std::shared_ptr<eng::Texture> HoleMaskTexture(std::function<eng::MeshData()> makeShell, const glm::mat4& shellToLiquid,
                                              float liquidRadius, int size);

}  // namespace scene
