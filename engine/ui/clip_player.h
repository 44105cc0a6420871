#pragma once
// Interface animation clips: a clip animates properties of elements (anchored position, size, scale,
// colour, group opacity, active flag) along keyframes over its length. A ClipPlayer holds clips by
// name and plays one at a time on game time: Play samples the clip's first frame at once, then each
// update of a later frame advances it by the frame time; at the end it holds the last frame and stops
// (or wraps, for a looping clip).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/ui/ui_part.h"

namespace eng {

enum class ClipProperty {
  AnchoredX, AnchoredY,  // RectTransform anchored position
  Width, Height,         // RectTransform rectangle size
  ScaleX, ScaleY,        // local scale
  ColorR, ColorG, ColorB, ColorA,  // the first graphic (image, raw image, text) on the target
  GroupAlpha,            // the CanvasGroup's alpha
  Active,                // shown while the value is at least 0.5; keys hold until the next one
};

struct ClipKey {
  float time = 0.0f;  // seconds from the clip's start
  float value = 0.0f;
};

// One property of one element: `target` is a path below the player's object ("" = the object itself).
struct ClipTrack {
  std::string target;
  ClipProperty property = ClipProperty::AnchoredX;
  std::vector<ClipKey> keys;  // in time order; values between keys are interpolated linearly
  bool smooth = false;        // ease in and out between keys instead of linearly
};

struct UiClip {
  std::string name;
  float length = 0.0f;  // seconds
  bool loop = false;
  std::vector<ClipTrack> tracks;
  // The track's value at time t (clamped to its first and last keys).
  static float Evaluate(const ClipTrack& track, float t);
};

class ClipPlayer : public Cloneable<ClipPlayer, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Other; }

  std::vector<UiClip> clips;
  std::string defaultClip;         // empty: the first clip
  bool playAutomatically = false;  // plays the default clip whenever the object is shown

  // Adds a clip (its keys sorted by time); a clip of the same name is replaced.
  void AddClip(UiClip clip);
  const UiClip* FindClip(std::string_view name) const;
  // Starts `name` from its beginning, stopping any other clip. False, with a log line, if there is no
  // such clip.
  bool Play(std::string_view name);
  // Plays the default clip.
  bool Play();
  void Stop();
  bool isPlaying() const { return playing_ >= 0; }
  bool IsPlaying(std::string_view name) const;
  // Length in seconds of `name`; 0 with a log line when there is no such clip.
  float ClipLength(std::string_view name) const;
  // Seconds into the playing clip.
  float time() const { return time_; }
  // Applies clip `clip` at time t to its targets now.
  void Sample(const UiClip& clip, float t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void Resolve(const UiClip& clip);

  int playing_ = -1;
  float time_ = 0.0f;
  uint64_t startFrame_ = 0;
  std::vector<ObjectHandle> targets_;  // per track of the playing clip
};

}  // namespace eng
