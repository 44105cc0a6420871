#pragma once
// Shorthands for the interface clips of the screens: tracks from a few keys, and the pop-in every
// dialog of the game opens with.
#include <initializer_list>
#include <string>

#include "engine/ui/clip_player.h"

namespace scene {

inline eng::ClipTrack Track(std::string target, eng::ClipProperty property, std::initializer_list<eng::ClipKey> keys,
                            bool smooth = true) {
  return {.target = std::move(target), .property = property, .keys = keys, .smooth = smooth};
}

// Scale-in with a little overshoot while fading in, the dim behind fading up: the opening of a dialog
// card at `card` (below the clip player's object) over the backdrop `dim`.
inline void AddPopIn(eng::UiClip& clip, const std::string& card, const std::string& dim, float dimAlpha, float length) {
  using P = eng::ClipProperty;
  const float l = length;
  clip.tracks.push_back(Track(dim, P::ColorA, {{0, 0}, {l * 0.6f, dimAlpha}}));
  for (P axis : {P::ScaleX, P::ScaleY}) {
    clip.tracks.push_back(Track(card, axis, {{0, 0.7f}, {l * 0.5f, 1.06f}, {l * 0.78f, 0.98f}, {l, 1.0f}}));
  }
  clip.tracks.push_back(Track(card, P::GroupAlpha, {{0, 0}, {l * 0.4f, 1}}));
  clip.length = std::max(clip.length, l);
}

}  // namespace scene
