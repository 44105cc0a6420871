#pragma once
// The pictures of the interface screens, drawn at start from signed distance shapes so they stay
// crisp at any size: the rating stars, the hint finger and the settings gear.
#include <memory>

#include <glm/vec4.hpp>

namespace eng {
class Texture;
}

namespace scene::art {

// A five-pointed star with a darker rim, `size` pixels square.
std::shared_ptr<eng::Texture> StarTexture(int size, const glm::vec4& fill, const glm::vec4& rim);
// A pointing hand (index finger up) in white with an ink outline, as finger hints show it.
std::shared_ptr<eng::Texture> FingerTexture(int size);
// A gear with eight teeth and a hole, in `color` on transparent.
std::shared_ptr<eng::Texture> GearTexture(int size, const glm::vec4& color);

}  // namespace scene::art
