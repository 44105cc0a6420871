#pragma once
// The settings panel behind the HUD's small gear button: sound on or off (stored as "SoundOn",
// applied at once and at every start), the tips shown again, and the terms. On a desktop, Escape opens
// the panel and closes it again. The component sits on an object that is always shown (the button),
// so it hears Escape while the panel is closed.
#include <functional>
#include <string>

#include "engine/core/component.h"

namespace eng {
class GameObject;
class Settings;
class Text;
}  // namespace eng

namespace screens {

class SettingsPanel : public eng::Component {
 public:
  static constexpr const char* kSoundKey = "SoundOn";  // 1 (default) sound on, 0 off

  // --- scene settings ---
  eng::GameObject* panel = nullptr;   // the panel's screen, shown while open
  eng::Text* soundLabel = nullptr;    // shows the switch's state
  eng::Settings* settings = nullptr;  // not owned
  bool escapeOpens = true;            // Escape toggles the panel (desktop keyboards)
  // Whether the panel may open now (false while a page that must be answered first is up); empty: always.
  std::function<bool()> canOpen;
  // Called after "Show the tips again" cleared what was seen.
  std::function<void()> onTipsReset;

  void Open();
  void Close();
  void Toggle();
  bool isOpen() const;
  // The sound switch: flips, stores and applies.
  void ToggleSound();
  bool soundOn() const;

  // Applies the stored sound switch to the scene's audio (at start, and after a change).
  void ApplySound();

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void Refresh();
};

}  // namespace screens
