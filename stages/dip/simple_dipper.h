#pragma once
// SimpleDipper: the pattern dip. On its first start-up it asks the catalogue for the dip patterns and
// makes one picker button per pattern, in catalogue order; later visits reuse both. Choosing a pattern
// floats it on the liquid; the dip gives the shell that pattern as its main texture.
#include <memory>
#include <vector>

#include "stages/dip/dip_tool.h"

namespace eng {
class GameObject;
class PaintableTexture;
}  // namespace eng

namespace dip {

class TextureButton;

class SimpleDipper : public DipTool {
 public:
  // --- scene settings (those shared with the colour dip are in DipTool) ---
  eng::PaintableTexture* liquidPaint = nullptr;  // stays deactivated for the whole pattern dip
  eng::GameObject* texturePicker = nullptr;
  eng::GameObject* buttonTemplate = nullptr;  // an inactive object carrying a TextureButton
  eng::Transform* buttonParent = nullptr;
  eng::GameObject* dipButton = nullptr;

  // --- working state ---
  std::vector<std::shared_ptr<eng::Texture>> textures;  // the patterns, in delivery order; kept for the run
  int selectedId = 0;                                   // the last chosen pattern, kept between visits

  // Chooses pattern i: it shows on the liquid and the dip button appears.
  void SelectTexture(int i);
  // Runs the dip (dip button).
  void DipController();
  // The chosen pattern itself becomes the main texture of the shell's own material.
  void SetTexture() override;
  // The picker buttons made so far (one per pattern once the load is done).
  const std::vector<TextureButton*>& buttons() const { return buttons_; }

 protected:
  void OnEnable() override;

 private:
  void CreateButtons();
  eng::Routine LiquidReset();
  std::vector<TextureButton*> buttons_;
  bool loading_ = false;  // a pattern load is under way
};

}  // namespace dip
