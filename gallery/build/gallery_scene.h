#pragma once
// Builds the gallery into the workshop (gallery/build/gallery_scene.cpp).
#include "scene/scene_context.h"

namespace scene {

// The keeper under "Managers/Gallery", the frames under "Room/Gallery Frames", the opening button
// "UI/Gallery Button/Open" and the screen "UI/Gallery". Needs the button stage built first.
void BuildGallery(SceneContext& ctx);

}  // namespace scene
