#pragma once
// The sticker stage's procedural picture: the workshop's own badge, which the stamp carries until
// the player picks a sticker.
#include <memory>

#include "engine/core/image.h"

namespace eng {
class Texture;
}

namespace scene {

// The workshop badge, `size` texels square: a round sticker with a white die-cut rim, a warm orange
// face and a white game controller with a little star, clear outside the rim.
eng::Image WorkshopBadgeImage(int size);
std::shared_ptr<eng::Texture> WorkshopBadgeTexture(int size);

}  // namespace scene
