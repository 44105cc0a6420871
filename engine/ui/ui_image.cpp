/*
 * Emits one quad over the element's screen rectangle for each image widget; a sprite's pixel
 * rectangle is turned into texture coordinates here, while a raw image takes its own as given.
 */
#include "engine/ui/ui_image.h"

namespace eng {

glm::vec2 Sprite::uvMin() const {
  if (!texture || rect.width <= 0 || rect.height <= 0 || texture->width() <= 0 || texture->height() <= 0) {
    return glm::vec2(0.0f);
  }
  // A rectangle at x 32 and 64 wide in a texture 256 wide runs from 0.125 to 0.375.
  return glm::vec2(float(rect.x) / float(texture->width()), float(rect.y) / float(texture->height()));
}

glm::vec2 Sprite::uvMax() const {
  // The same test as in uvMin, so both corners fall back together and cover the whole texture.
  if (!texture || rect.width <= 0 || rect.height <= 0 || texture->width() <= 0 || texture->height() <= 0) {
    return glm::vec2(1.0f);
  }
  return glm::vec2(float(rect.x + rect.width) / float(texture->width()),
                   float(rect.y + rect.height) / float(texture->height()));
}

void UiImage::Emit(GraphicContext& ctx) const {
  Quad2D q;
  q.min = ctx.screen.min;
  q.max = ctx.screen.max;
  q.uvMin = sprite.uvMin();
  q.uvMax = sprite.uvMax();
  q.color = color * ctx.tint;
  q.texture = sprite.texture.get();
  ctx.out.Add(q);
}

void RawImage::Emit(GraphicContext& ctx) const {
  Quad2D q;
  q.min = ctx.screen.min;
  q.max = ctx.screen.max;
  q.uvMin = glm::vec2(uvRect.x, uvRect.y);
  q.uvMax = glm::vec2(uvRect.x + uvRect.z, uvRect.y + uvRect.w);
  q.color = color * ctx.tint;
  q.texture = texture.get();
  ctx.out.Add(q);
}

}  // namespace eng
