#pragma once
// The interface's way into the renderer: a list of screen-space textured, tinted quads in draw order,
// drawn after the 3D scene with alpha blending and no depth test. Screen pixels, origin bottom-left.
#include <algorithm>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace eng {

class Texture;

// One axis-aligned quad. texture may be null (plain colour); it must stay alive until the frame is drawn.
struct Quad2D {
  glm::vec2 min{0.0f}, max{0.0f};      // screen pixels, origin bottom-left
  glm::vec2 uvMin{0.0f}, uvMax{1.0f};  // texture coordinates at min and max; (0,0) = bottom-left
  glm::vec4 color{1.0f};               // straight (not premultiplied) RGBA multiplier
  const Texture* texture = nullptr;
};

// Quads of one frame in submission order; later quads draw over earlier ones.
class QuadBatch {
 public:
  void Clear() { quads_.clear(); }
  void Add(const Quad2D& q) { quads_.push_back(q); }
  void Append(const std::vector<Quad2D>& qs) { quads_.insert(quads_.end(), qs.begin(), qs.end()); }
  const std::vector<Quad2D>& quads() const { return quads_; }
  bool empty() const { return quads_.empty(); }
  // Leaves out the quads of colour alpha 0: blended, each gives back the very pixels under it.
  void DropInvisible() {
    quads_.erase(std::remove_if(quads_.begin(), quads_.end(), [](const Quad2D& q) { return !(q.color.a > 0.0f); }),
                 quads_.end());
  }

 private:
  std::vector<Quad2D> quads_;
};

}  // namespace eng
