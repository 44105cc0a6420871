/*
 * Evaluates keyframe tracks and writes their values onto interface elements. Play finds a clip,
 * resolves each track's target path to an object handle and samples time zero; OnUpdate then
 * advances time_ and samples again until the clip ends, or wraps it if it loops. targets_ runs
 * parallel to the clip's tracks, so it must be resolved for a clip before that clip is sampled.
 * Disabling the player stops playback, and enabling it again starts the default clip only with
 * playAutomatically set.
 */
#include "engine/ui/clip_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace eng {

float UiClip::Evaluate(const ClipTrack& track, float t) {
  const auto& k = track.keys;
  if (k.empty()) return 0.0f;
  if (t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  // The early returns leave t strictly between the first and last key times, so hi is neither
  // begin nor end. With keys at 0, 1 and 2 and t = 1, hi is the key at 2 and lo the key at 1; of
  // several keys at one time, lo is the last.
  auto hi = std::upper_bound(k.begin(), k.end(), t, [](float v, const ClipKey& key) { return v < key.time; });
  auto lo = hi - 1;
  if (track.property == ClipProperty::Active) return lo->value;
  const float span = hi->time - lo->time;
  float u = span > 0.0f ? (t - lo->time) / span : 1.0f;
  // Smoothstep: u = 0.25 becomes 0.0625 * 2.5, about 0.16, and the slope is zero at both keys.
  if (track.smooth) u = u * u * (3.0f - 2.0f * u);
  return lo->value + (hi->value - lo->value) * u;
}

void ClipPlayer::AddClip(UiClip clip) {
  for (ClipTrack& tr : clip.tracks) {
    // Evaluate's binary search needs sorted keys; a stable sort keeps keys of equal time in the
    // order given, so a jump between them keeps its direction.
    std::stable_sort(tr.keys.begin(), tr.keys.end(),
                     [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
  }
  for (UiClip& c : clips) {
    if (c.name == clip.name) {
      c = std::move(clip);
      return;
    }
  }
  clips.push_back(std::move(clip));
}

const UiClip* ClipPlayer::FindClip(std::string_view name) const {
  for (const UiClip& c : clips) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool ClipPlayer::Play(std::string_view name) {
  const UiClip* clip = FindClip(name);
  if (!clip) {
    LogError("ui", "no clip named '" + std::string(name) + "' on '" + gameObject().Path() + "'");
    return false;
  }
  // An index, unlike the pointer, stays valid when AddClip appends and the vector reallocates.
  playing_ = int(clip - clips.data());
  time_ = 0.0f;
  startFrame_ = scene().time().frameCount;
  // Resolved explicitly, because Sample compares only the track count and would keep the previous
  // clip's targets if the counts matched.
  Resolve(*clip);
  Sample(*clip, 0.0f);
  return true;
}

bool ClipPlayer::Play() {
  if (clips.empty()) {
    LogError("ui", "no clips to play on '" + gameObject().Path() + "'");
    return false;
  }
  return Play(defaultClip.empty() ? std::string_view(clips.front().name) : std::string_view(defaultClip));
}

void ClipPlayer::Stop() { playing_ = -1; }

bool ClipPlayer::IsPlaying(std::string_view name) const {
  return playing_ >= 0 && size_t(playing_) < clips.size() && clips[size_t(playing_)].name == name;
}

float ClipPlayer::ClipLength(std::string_view name) const {
  if (const UiClip* c = FindClip(name)) return c->length;
  LogError("ui", "no clip named '" + std::string(name) + "' on '" + gameObject().Path() + "'");
  return 0.0f;
}

void ClipPlayer::Resolve(const UiClip& clip) {
  targets_.clear();
  for (const ClipTrack& tr : clip.tracks) {
    GameObject* o = tr.target.empty() ? &gameObject() : gameObject().FindChild(tr.target);
    if (!o) LogWarn("ui", "clip '" + clip.name + "' animates missing '" + tr.target + "' below '" + gameObject().Path() + "'");
    // A missing target still gets an entry, an empty handle, so that targets_[i] keeps belonging
    // to tracks[i].
    targets_.push_back(o ? o->handle() : ObjectHandle{});
  }
}

void ClipPlayer::Sample(const UiClip& clip, float t) {
  if (targets_.size() != clip.tracks.size()) Resolve(clip);
  for (size_t i = 0; i < clip.tracks.size(); ++i) {
    GameObject* o = scene().Get(targets_[i]);
    if (!o) continue;
    const ClipTrack& tr = clip.tracks[i];
    const float v = UiClip::Evaluate(tr, t);
    switch (tr.property) {
      case ClipProperty::AnchoredX:
      case ClipProperty::AnchoredY:
        if (auto* rt = o->GetComponent<RectTransform>()) {
          glm::vec2 p = rt->anchoredPosition();
          p[tr.property == ClipProperty::AnchoredX ? 0 : 1] = v;
          rt->SetAnchoredPosition(p);
        }
        break;
      case ClipProperty::Width:
        if (auto* rt = o->GetComponent<RectTransform>()) rt->SetWidth(v);
        break;
      case ClipProperty::Height:
        if (auto* rt = o->GetComponent<RectTransform>()) rt->SetHeight(v);
        break;
      case ClipProperty::ScaleX:
      case ClipProperty::ScaleY: {
        glm::vec3 s = o->transform().localScale();
        s[tr.property == ClipProperty::ScaleX ? 0 : 1] = v;
        o->transform().SetLocalScale(s);
        break;
      }
      case ClipProperty::ColorR:
      case ClipProperty::ColorG:
      case ClipProperty::ColorB:
      case ClipProperty::ColorA:
        // Relies on ColorR to ColorA being consecutive in the enum: ColorB - ColorR = 2 picks the
        // blue channel.
        if (auto* g = o->GetComponent<Graphic>()) g->color[int(tr.property) - int(ClipProperty::ColorR)] = v;
        break;
      case ClipProperty::GroupAlpha:
        if (auto* g = o->GetComponent<CanvasGroup>()) g->alpha = v;
        break;
      case ClipProperty::Active:
        if (o->activeSelf() != (v >= 0.5f)) o->SetActive(v >= 0.5f);
        break;
    }
  }
}

void ClipPlayer::OnEnable() {
  if (playAutomatically && !clips.empty()) Play();
}

void ClipPlayer::OnDisable() { Stop(); }

void ClipPlayer::OnUpdate() {
  if (playing_ < 0 || size_t(playing_) >= clips.size()) return;
  // The frame that started the clip already shows its first frame; time runs from the next one.
  if (scene().time().frameCount == startFrame_) return;
  const UiClip& clip = clips[size_t(playing_)];
  time_ += float(scene().time().deltaTime);
  if (clip.loop && clip.length > 0.0f) {
    // Keeps the overshoot: with length 2, a time of 2.3 wraps to 0.3 rather than to 0.
    time_ = std::fmod(time_, clip.length);
  } else if (time_ >= clip.length) {
    time_ = clip.length;
    playing_ = -1;  // cleared before sampling: a track may hide this very object
  }
  Sample(clip, time_);
}

}  // namespace eng
