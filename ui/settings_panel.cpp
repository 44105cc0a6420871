/*
 * Holds the sound switch in the settings store and derives both the audio mute and the label from
 * it. Opening refreshes the label and can be refused; closing cannot.
 */
#include "ui/settings_panel.h"

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "engine/ui/text.h"

namespace screens {

// Without a store or a stored value, sound counts as on.
bool SettingsPanel::soundOn() const { return !settings || settings->GetInt(kSoundKey, 1) != 0; }

void SettingsPanel::ApplySound() {
  if (auto* audio = scene().GetService<eng::AudioSystem>()) audio->SetMuted(!soundOn());
  Refresh();
}

void SettingsPanel::Refresh() {
  if (soundLabel) soundLabel->text = soundOn() ? "Sound: On" : "Sound: Off";
}

void SettingsPanel::OnStart() {
  ENG_ASSERT(settings != nullptr, "SettingsPanel needs its settings store set before the scene build ends");
  ApplySound();
}

void SettingsPanel::OnUpdate() {
  if (escapeOpens && scene().input().GetKeyDown("Escape")) Toggle();
}

bool SettingsPanel::isOpen() const { return panel && panel->activeSelf(); }

void SettingsPanel::Open() {
  if (!panel || isOpen()) return;
  if (canOpen && !canOpen()) return;
  Refresh();
  panel->SetActive(true);
}

void SettingsPanel::Close() {
  if (panel) panel->SetActive(false);
}

void SettingsPanel::Toggle() { isOpen() ? Close() : Open(); }

void SettingsPanel::ToggleSound() {
  ENG_ASSERT(settings != nullptr, "SettingsPanel needs its settings store");
  // Stored before ApplySound, which reads the value back: 1 becomes 0, so the audio is muted and
  // the label reads "Sound: Off".
  settings->SetInt(kSoundKey, soundOn() ? 0 : 1);
  ApplySound();
}

}  // namespace screens
