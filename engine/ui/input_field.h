#pragma once
// Single-line text input. A click focuses it; while focused, typed text (Input::textInput) is
// appended and Backspace removes the last character; Return, a press elsewhere or hiding the field
// ends the edit. The field shows its text (or the placeholder while empty) through the Text on its
// own object or, failing that, the first Text below it.
#include <string>

#include <glm/vec4.hpp>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace eng {

class Text;

class InputField : public Cloneable<InputField, Selectable> {
 public:
  std::string placeholder;         // shown while the text is empty and the field is not focused
  glm::vec4 textColor{0.1f, 0.1f, 0.1f, 1.0f};
  glm::vec4 placeholderColor{0.5f, 0.5f, 0.5f, 0.8f};
  size_t characterLimit = 0;       // code points; 0 = no limit
  UiEvent<const std::string&> onValueChanged;  // after every change of the text
  UiEvent<const std::string&> onEndEdit;       // when a focused field loses the focus

  const std::string& text() const { return text_; }
  // Replaces the text (cut to the limit); calls onValueChanged when it changed.
  void SetText(const std::string& text);
  bool focused() const { return focused_; }

  // Typing, as the interface system feeds it while the field is focused.
  void Type(const std::string& utf8);
  void Backspace();

 protected:
  friend class UiSystem;
  void OnClick() override;
  void OnStart() override;
  void SetFocused(bool focused);
  // Writes the text or the placeholder, and the caret while focused, into the display Text.
  void RefreshDisplay();

 private:
  std::string text_;
  bool focused_ = false;
};

}  // namespace eng
