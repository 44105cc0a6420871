#pragma once
// Building blocks for the game's screens, so every screen shares one look: canvases that scale to the
// device, rounded panels and buttons with a drop shadow, and friendly text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/rect_transform.h"

namespace eng {
class Button;
class GameObject;
class Scene;
class Text;
class Texture;
}  // namespace eng

namespace scene::ui {

// Interface palette.
inline const glm::vec4 kPanel{1.0f, 0.97f, 0.92f, 0.96f};
inline const glm::vec4 kInk{0.24f, 0.18f, 0.16f, 1.0f};
inline const glm::vec4 kAccept{0.36f, 0.78f, 0.42f, 1.0f};
inline const glm::vec4 kRefuse{0.93f, 0.36f, 0.34f, 1.0f};
inline const glm::vec4 kAction{1.0f, 0.66f, 0.2f, 1.0f};
inline const glm::vec4 kInfo{0.3f, 0.62f, 0.95f, 1.0f};
inline const glm::vec4 kShadow{0.0f, 0.0f, 0.0f, 0.22f};

// A screen-space canvas scaled from a 1280 × 720 reference, blending width and height so the same
// layout fits portrait phones, landscape tablets and desktop windows.
eng::GameObject& Canvas(eng::Scene& s, const std::string& name, eng::GameObject* parent, int sortOrder);
// A white rounded rectangle (alpha-edged) for a panel or button of `size` canvas units; tinted by the
// image colour.
std::shared_ptr<eng::Texture> RoundedTexture(glm::vec2 size);
// A rounded panel.
eng::GameObject& Panel(eng::Scene& s, const std::string& name, eng::GameObject* parent, const eng::RectDesc& rect,
                       const glm::vec4& color = kPanel);
// Text filling its parent's rectangle (or the given rectangle).
eng::Text& Label(eng::Scene& s, const std::string& name, eng::GameObject* parent, const std::string& text, float size,
                 const glm::vec4& color = kInk, const eng::RectDesc* rect = nullptr);
// A rounded button with a centred label; `onClick` runs on a click.
eng::Button& ButtonWithLabel(eng::Scene& s, const std::string& name, eng::GameObject* parent, const eng::RectDesc& rect,
                             const std::string& label, const glm::vec4& color, std::function<void()> onClick);

// A plain panel: shown like Panel, but it takes no pointer presses.
eng::GameObject& Plate(eng::Scene& s, const std::string& name, eng::GameObject* parent, const eng::RectDesc& rect,
                       const glm::vec4& color = kPanel);
// A full-screen group of controls shown and hidden together; it catches no pointer itself.
eng::GameObject& Group(eng::Scene& s, const std::string& name, eng::GameObject& parent);
// A palette: a panel named `name` at the bottom centre of `screen` with `hint` over one round button per
// colour ("Colour 1", "Colour 2", ...); button i calls onPick(i).
eng::GameObject& ColourRow(eng::Scene& s, const std::string& name, eng::GameObject& screen,
                           const std::vector<glm::vec4>& colors, const std::string& hint,
                           std::function<void(int)> onPick);

// A screen's title: a plain (not pressable) rounded plate across the top centre, named "Banner", with
// its text in a child "Title".
eng::GameObject& Banner(eng::Scene& s, eng::GameObject& screen, const std::string& title,
                        const glm::vec4& color = kPanel, const glm::vec4& ink = kInk, float size = 32.0f);

// Rect shorthands.
eng::RectDesc At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f});
eng::RectDesc Fill(float inset = 0.0f);

}  // namespace scene::ui
