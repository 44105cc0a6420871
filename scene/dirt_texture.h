#pragma once
// The dirty start look of each controller shell: clean plastic under grime, dust and smudges, drawn
// over the shell's uv layout so the dirt sits where the player scrapes (the top, seen from above).
#include <memory>

#include "scene/models/controllers.h"

namespace eng {
class Texture;
}

namespace scene {

inline constexpr int kShellTextureSize = 512;

// The dirty texture of `model` (made once, shared).
std::shared_ptr<eng::Texture> DirtTexture(models::ControllerModel model);
// The clean plastic the dirt comes off to (white: the shell material's colour tints it).
std::shared_ptr<eng::Texture> CleanShellTexture();

}  // namespace scene
