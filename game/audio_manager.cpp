/*
 * Plays the two interface sounds through sources assigned in the scene; an unset source is noticed
 * only when its own sound is requested.
 */
#include "game/audio_manager.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace game {

AudioManager* AudioManager::instance = nullptr;

void AudioManager::PlayClickSound() {
  ENG_ASSERT(clickSource != nullptr, "AudioManager needs its clickSource set in the scene");
  clickSource->Play();
}

void AudioManager::PlayDoneSound() {
  ENG_ASSERT(sfxSource != nullptr, "AudioManager needs its sfxSource set in the scene");
  sfxSource->Play();
}

}  // namespace game
