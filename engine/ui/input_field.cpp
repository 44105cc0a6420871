/*
 * Keeps the text of a single-line field and mirrors it into a Text component. Type and Backspace
 * build a whole new string and pass it to SetText, which cleans, stores and redraws it before
 * calling the listeners. Focus changes redraw too, since caret and placeholder depend on them.
 */
#include "engine/ui/input_field.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/detail/utf8.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace eng {

namespace {
// Keeps at most `limit` code points (0 = all) and drops control characters, which a single-line
// field cannot show.
std::string Clean(const std::string& s, size_t limit) {
  std::string out;
  size_t i = 0, n = 0;
  uint32_t cp = 0;
  while (limit == 0 || n < limit) {
    const size_t start = i;
    if (!detail::NextCodepoint(s, i, cp)) break;
    // Dropped characters do not count towards the limit: with a limit of 2, a tab between two
    // letters still leaves both.
    if (cp < 0x20 || cp == 0x7F) continue;
    out.append(s, start, i - start);
    ++n;
  }
  return out;
}
}  // namespace

void InputField::SetText(const std::string& text) {
  std::string clean = Clean(text, characterLimit);
  // Compared after cleaning, so typing into a full field calls no listener.
  if (clean == text_) return;
  text_ = std::move(clean);
  RefreshDisplay();
  onValueChanged.Invoke(text_);
}

void InputField::Type(const std::string& utf8) {
  if (utf8.empty()) return;
  SetText(text_ + utf8);
}

void InputField::Backspace() {
  if (text_.empty()) return;
  std::string shorter = text_;
  detail::PopCodepoint(shorter);
  SetText(shorter);
}

void InputField::OnClick() {
  if (auto* ui = scene().GetService<UiSystem>()) ui->Focus(this);
}

void InputField::OnStart() { RefreshDisplay(); }

void InputField::SetFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  RefreshDisplay();
  if (!focused) onEndEdit.Invoke(text_);
}

void InputField::RefreshDisplay() {
  Text* shown = gameObject().GetComponentInChildren<Text>();
  if (!shown) return;
  if (text_.empty() && !focused_) {
    shown->text = placeholder;
    shown->color = placeholderColor;
  } else {
    // The caret is added to the shown string only, not to text_.
    shown->text = focused_ ? text_ + "|" : text_;
    shown->color = textColor;
  }
}

}  // namespace eng
