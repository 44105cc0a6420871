#pragma once
// Dipper: the colour (marbling) dip. Three colours chosen one after another fall as drops into the
// liquid and paint it; the player stirs the surface with a stick, smearing the colours into marble;
// the dip then hangs the shell in the dipper, saves the liquid's painted image under "tempTexture1"
// and, at the bottom of the dip, loads that image onto the shell's own material. Start-up runs each
// time the tool's object is enabled (the colour dip stage shows it).
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "stages/dip/dip_tool.h"

namespace eng {
class GameObject;
class PaintableTexture;
class SphereBrush;
}  // namespace eng

namespace dip {

// The stored-settings key of the colour dip's hand-over image.
inline constexpr std::string_view kDipImageKey = "tempTexture1";

class Dipper : public DipTool {
 public:
  // --- scene settings (those shared with the pattern dip are in DipTool) ---
  eng::PaintableTexture* liquidPaint = nullptr;  // the paintable texture on `liquid`
  eng::Transform* stirrer = nullptr;
  glm::vec2 corner1{0.0f};  // the stirrer's rectangle in its local x/z: (largest x, largest z)
  glm::vec2 corner2{0.0f};  //   and (smallest x, smallest z)
  bool clmap = true;         // keep the stirrer inside the rectangle
  float sensitivity = 1.0f;  // on the finger's movement while stirring
  eng::Transform* dropper = nullptr;
  std::vector<eng::SphereBrush*> spheres;  // the three drops, in order
  std::vector<glm::vec4> colors;           // colour button i picks colors[i]
  eng::GameObject* colorPicker = nullptr;
  eng::GameObject* dipButton = nullptr;
  eng::GameObject* stirDoneButton = nullptr;
  eng::ThroughHitSource* hitThrough = nullptr;  // the stirring painter

  // --- working state ---
  int currentDip = 0;     // drops started in this visit, 0..3
  bool stirring = false;  // set by Stir; nothing clears it

  // Colours the next drop with colors[i] and drops it (colour buttons).
  void SetColor(int i);
  // Starts the next drop's fall; a fourth call in one visit does nothing (also the K key).
  void Dip();
  // Shows the stirrer in the liquid and starts stirring (the third drop's landing).
  void Stir();
  // Ends stirring: hides its button and the stirrer, shows the dip button.
  void Done();
  // Saves the liquid and runs the dip (dip button, the J key).
  void DipController();
  // Puts the image stored under "tempTexture1" on the shell's own material. With nothing usable there
  // (missing, not Base64, not a PNG) the shell keeps its texture and the log says why.
  void SetTexture() override;

  // Local heights of the drops: where each starts and where it lands.
  static constexpr float kDropStart[3] = {2.343f, 1.902f, 1.577f};
  static constexpr float kDropLanding[3] = {1.75f, 1.35f, 1.13f};

 protected:
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void Clamp();
  void Landed(int drop);
  eng::Routine LiquidReset();
  void UpdateStirring();
};

}  // namespace dip
