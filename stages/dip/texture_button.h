#pragma once
// One entry of the pattern picker: shows its pattern and, when clicked, chooses it on the dip tool.
#include <memory>

#include "engine/core/component.h"

namespace eng {
class RawImage;
class Texture;
}  // namespace eng

namespace dip {

class SimpleDipper;

class TextureButton : public eng::Cloneable<TextureButton> {
 public:
  eng::RawImage* tex = nullptr;          // shows the pattern (template setting; copies find their own)
  SimpleDipper* mainDipper = nullptr;    // the tool to tell
  int id = 0;                            // the pattern's index in the tool's list

  // Binds this entry to pattern i of `dipper`, showing `texture`.
  void Init(int i, SimpleDipper* dipper, std::shared_ptr<eng::Texture> texture);
  // Chooses this entry's pattern (wired to the button's click).
  void Clicked();
};

}  // namespace dip
