#pragma once
// Image widget (UiImage; eng::Image is the CPU pixel type): a sprite (a texture and a pixel rectangle of it) stretched over the element's
// rectangle and tinted by its colour; without a sprite a plain coloured rectangle.
#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace eng {

// A picture cut out of a texture. An empty rect means the whole texture.
struct Sprite {
  std::shared_ptr<Texture> texture;
  TextureRect rect;
  // UV corners of the rectangle in the texture, (0,0) = bottom-left.
  glm::vec2 uvMin() const;
  glm::vec2 uvMax() const;
  bool empty() const { return texture == nullptr; }
};

class UiImage : public Cloneable<UiImage, Graphic> {
 public:
  Sprite sprite;
  void Emit(GraphicContext& ctx) const override;
};

// Raw image widget: a whole texture (or its uvRect part) over the element's rectangle.
class RawImage : public Cloneable<RawImage, Graphic> {
 public:
  std::shared_ptr<Texture> texture;
  glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height in texture coordinates
  void Emit(GraphicContext& ctx) const override;
};

}  // namespace eng
