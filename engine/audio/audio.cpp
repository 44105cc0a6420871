/*
 * Loads WAV clips and plays them through SDL_mixer, while keeping its own account of what is
 * playing in game time. AudioSource::Play records the start time, then hands clip and channel to
 * the AudioSystem and keeps the channel it returns for the next Play or Stop. Whether a source
 * counts as playing comes from the clip's length and the scene clock, not from the mixer, so a run
 * without a device gives the same answers.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace eng {

AudioClip::~AudioClip() {
  if (chunk_) Mix_FreeChunk(chunk_);
}

AudioSystem::AudioSystem(bool silent) {
  if (silent) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarn("audio", std::string("no audio device, sounds are silent: ") + SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    LogWarn("audio", std::string("could not open the mixer, sounds are silent: ") + Mix_GetError());
    // Undoes the SDL_InitSubSystem above; the destructor skips its own cleanup while open_ is
    // false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(32);
  open_ = true;
}

AudioSystem::~AudioSystem() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
// Length of a RIFF WAV file from its header, so silent runs know how long a clip lasts.
float WavLength(const std::string& path) {
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) return 0.0f;
  SDL_FreeWAV(buf);
  // One frame holds a sample for each channel: 16-bit stereo takes 4 bytes, so 176400 bytes at
  // 44100 Hz last 1 second.
  const int bytesPerFrame = (SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  return bytesPerFrame > 0 && spec.freq > 0 ? float(len) / float(bytesPerFrame) / float(spec.freq) : 0.0f;
}
}  // namespace

// The length is read apart from the mixer, so a clip has its real duration even with no device or
// when decoding fails. An unreadable file gives a clip of length 0, not a null pointer.
std::shared_ptr<AudioClip> AudioSystem::Load(const std::string& path) {
  const float length = WavLength(path);
  if (length <= 0.0f) {
    LogError("audio", "cannot read sound '" + path + "': " + SDL_GetError() + " (it stays silent)");
    return std::shared_ptr<AudioClip>(new AudioClip(path, nullptr, 0.0f));
  }
  Mix_Chunk* chunk = nullptr;
  if (open_) {
    chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) LogError("audio", "cannot decode sound '" + path + "': " + Mix_GetError());
  }
  return std::shared_ptr<AudioClip>(new AudioClip(path, chunk, length));
}

void AudioSystem::SetMuted(bool muted) {
  muted_ = muted;
  // The master volume leaves the channels' own volumes alone, so they apply again on unmuting.
  if (open_) Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

// Returns the channel the source should keep: its old one when nothing can sound, otherwise the
// mixer's answer. Passing -1 lets the mixer pick a free channel, and -1 comes back if none is
// free.
int AudioSystem::Play(const AudioClip& clip, int channel, bool loop, float volume) {
  if (!open_ || !clip.chunk_) return channel;
  if (channel >= 0) Mix_HaltChannel(channel);
  const int ch = Mix_PlayChannel(channel, clip.chunk_, loop ? -1 : 0);
  // Set on each play because a channel keeps the volume of its last sound; 0.5 becomes 64 of 128.
  if (ch >= 0) Mix_Volume(ch, int(volume * MIX_MAX_VOLUME));
  return ch;
}

void AudioSystem::Stop(int channel) {
  if (open_ && channel >= 0) Mix_HaltChannel(channel);
}

bool AudioSystem::Playing(int channel) const { return open_ && channel >= 0 && Mix_Playing(channel) != 0; }

void AudioSystem::NoteStarted(SoundStart start) {
  recent_.push_back(std::move(start));
  while (recent_.size() > kRecentSounds) recent_.pop_front();
}

std::string AudioClip::shortName() const {
  const size_t slash = name_.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name_ : name_.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A leading dot is kept as part of the name: "a/done.wav" gives "done", but ".wav" stays ".wav".
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

// The count and start time are updated even without a clip or an AudioSystem.
void AudioSource::Play() {
  ++playCount_;
  stopped_ = false;
  startedAt_ = scene().time().time;
  if (!clip) return;
  const std::string name = clip->shortName();
  LogDebug("audio", "sound '" + name + "' started by '" + gameObject().Path() + "'");
  if (AudioSystem* sys = scene().GetService<AudioSystem>()) {
    channel_ = sys->Play(*clip, channel_, loop, volume);
    sys->NoteStarted({.name = name,
                      .time = scene().time().time,
                      .frame = int64_t(scene().time().frameCount),
                      .source = gameObject().Path()});
  }
}

void AudioSource::Stop() {
  stopped_ = true;
  if (AudioSystem* sys = scene().GetService<AudioSystem>()) sys->Stop(channel_);
}

// A looping source plays until Stop. Without a clip the length is 0, so the result is false
// straight after Play.
bool AudioSource::isPlaying() const {
  if (stopped_) return false;
  if (loop) return true;
  const float length = clip ? clip->length() : 0.0f;
  return scene().time().time - startedAt_ < double(length);
}

}  // namespace eng
