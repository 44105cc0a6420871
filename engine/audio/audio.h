#pragma once
// Sound: clips loaded from WAV files and sources that play them. An AudioSystem registered as a scene
// service mixes through SDL_mixer when a device opens, and is silent otherwise (headless runs, tests,
// machines without sound) — sources behave the same either way, so game logic never depends on it.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/component.h"

struct Mix_Chunk;

namespace eng {

// One decoded sound. A clip that failed to load is silent and says so once in the log.
class AudioClip {
 public:
  ~AudioClip();
  // The file name without folder and extension ("done" for .../done.wav).
  std::string shortName() const;
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;
  const std::string& name() const { return name_; }
  float length() const { return length_; }
  bool silent() const { return chunk_ == nullptr; }

 private:
  friend class AudioSystem;
  AudioClip(std::string name, Mix_Chunk* chunk, float length)
      : name_(std::move(name)), chunk_(chunk), length_(length) {}
  std::string name_;
  Mix_Chunk* chunk_;
  float length_;
};

// One sound started: the clip's short name (its file name without folder and extension), when, and
// by which source object.
struct SoundStart {
  std::string name;
  double time = 0.0;
  int64_t frame = 0;
  std::string source;
};

class AudioSystem {
 public:
  static constexpr size_t kRecentSounds = 16;

  // Opens the audio device; with `silent` (or when no device opens) every sound is silent.
  explicit AudioSystem(bool silent);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  bool audible() const { return open_; }
  // Loads a WAV file; a missing or broken file gives a silent clip and a log line naming it.
  std::shared_ptr<AudioClip> Load(const std::string& path);

  // Silences every sound, playing ones included, until unmuted (the player's sound switch). Sources
  // keep playing in game time, so nothing that depends on a sound's length changes.
  void SetMuted(bool muted);
  bool muted() const { return muted_; }

  // Used by AudioSource.
  int Play(const AudioClip& clip, int channel, bool loop, float volume);
  // Remembers a sound started (silent or not), keeping the last kRecentSounds.
  void NoteStarted(SoundStart start);
  // The last sounds started, oldest first: what tools and tests read to hear the game.
  const std::deque<SoundStart>& recent() const { return recent_; }
  void Stop(int channel);
  bool Playing(int channel) const;

 private:
  bool open_ = false;
  std::deque<SoundStart> recent_;
  bool muted_ = false;
};

// Plays one clip at a time: Play() starts it from the beginning, cutting off the same source's
// previous play, so two quick clicks restart the click instead of layering two.
class AudioSource : public Cloneable<AudioSource> {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1.0f;

  void Play();
  void Stop();
  // True from Play() until the clip's length has passed (or Stop); measured in game time, so it is
  // the same with and without a sound device.
  bool isPlaying() const;
  int playCount() const { return playCount_; }

 protected:
  void OnDisable() override { Stop(); }

 private:
  int channel_ = -1;
  int playCount_ = 0;
  double startedAt_ = -1.0;
  bool stopped_ = true;
};

}  // namespace eng
