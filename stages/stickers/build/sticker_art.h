#pragma once
// The sticker stage's procedural pictures: the workshop's own badge, which the stamp carries until
// the player picks a sticker, and the two-finger hint.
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

// The gesture hint's picture, `size` texels square: two fingertips apart with arrows, white on clear.
eng::Image PinchHintImage(int size);

}  // namespace scene
