/*
 * Keeps a live tally of how many texels of a watched paintable still match a reference picture,
 * and turns such tallies into percentage text. A counter registers with its paintable, which then
 * drives it: activation builds the tally, each stamp updates it, a reload recounts it, and
 * deactivation or loss of the paintable drops it. The text component registers with the scene's
 * PaintWorld while enabled and sums the texel counts of its counters.
 */
#include "engine/paint/change_counter.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/paint/texel_map.h"
#include "engine/render/texture.h"

namespace eng {

// The copy starts unregistered and without a tally. Its paintable is cleared, so OnCreate looks
// for one on the copy's own object instead of sharing the source's.
ChangeCounter::ChangeCounter(const ChangeCounter& other)
    : Cloneable<ChangeCounter>(other),
      paintable(nullptr),
      reference(other.reference),
      threshold(other.threshold),
      counted(other.counted) {}

ChangeCounter::~ChangeCounter() {
  // OnDestroy leaves watched_ null, so this unregisters only a counter that is still attached.
  if (watched_) watched_->RemoveCounter(this);
}

void ChangeCounter::OnCreate() {
  Watch(paintable ? paintable : gameObject().GetComponent<PaintableTexture>());
  if (!watched_)
    LogWarn("paint", std::string("change counter on '") + gameObject().Path() + "' has no paintable texture to watch");
}

void ChangeCounter::OnDestroy() { Watch(nullptr); }

void ChangeCounter::Watch(PaintableTexture* p) {
  // Keeps the tally and avoids registering twice when nothing changes.
  if (watched_ == p) return;
  if (watched_) watched_->RemoveCounter(this);
  watched_ = p;
  tally_.reset();
  if (watched_) {
    watched_->AddCounter(this);
    // A paintable that is already active is counted at once, without waiting for
    // paintableActivated.
    if (watched_->active()) Build();
  }
}

void ChangeCounter::Build() {
  const PaintSurface* surface = watched_ ? watched_->surface() : nullptr;
  if (!surface) {
    tally_.reset();
    return;
  }
  Image ref;
  // The tally pairs texels by index, so both images must have the same size.
  if (reference && reference->width() == surface->width() && reference->height() == surface->height()) {
    ref = *reference->cpu();
  } else {
    if (reference) {
      LogError("paint", std::string("change counter on '") + gameObject().Path() + std::string("': the reference is ") +
                            std::to_string(reference->width()) + std::string("x") +
                            std::to_string(reference->height()) + std::string(", the surface ") +
                            std::to_string(surface->width()) + std::string("x") + std::to_string(surface->height()) +
                            "; counting against the surface at activation");
    }
    ref = surface->CommittedImage();
  }
  if (counted && counted->width() == surface->width() && counted->height() == surface->height()) {
    tally_.emplace(std::move(ref), threshold, counted.get());
    // A new tally takes every counted texel as unchanged; the recount finds those that already
    // differ from the reference.
    tally_->Recount(surface->CommittedImage());
    return;
  }
  if (counted) {
    LogError("paint", std::string("change counter on '") + gameObject().Path() +
                          "': the counted texels are mapped for " + std::to_string(counted->width()) + "x" +
                          std::to_string(counted->height()) + ", the surface is " + std::to_string(surface->width()) +
                          "x" + std::to_string(surface->height()) + "; counting every texel");
  }
  tally_.emplace(std::move(ref), threshold, watched_->texelMap());
  tally_->Recount(surface->CommittedImage());
}

void ChangeCounter::Recount() {
  if (tally_ && watched_ && watched_->surface()) tally_->Recount(watched_->surface()->CommittedImage());
}

int ChangeCounter::UnchangedPercent() const { return tally_ ? tally_->UnchangedPercent() : 100; }

void ChangeCounter::paintableActivated(PaintableTexture* p) {
  if (p == watched_) Build();
}

void ChangeCounter::paintableDeactivated(PaintableTexture* p) {
  if (p == watched_) tally_.reset();
}

void ChangeCounter::paintableReloaded(PaintableTexture* p) {
  if (p == watched_) Recount();
}

// Only the runs of the latest stamp are re-evaluated, so a skipped notification would leave those
// texels stale until the next Recount.
void ChangeCounter::stamped(PaintableTexture* p) {
  if (p == watched_ && tally_ && p->surface()) tally_->Update(p->surface()->image(), p->surface()->lastStampRuns());
}

void ChangeCounter::paintableGone(PaintableTexture* p) {
  if (p == watched_) {
    // Dropped without RemoveCounter, so neither Watch nor the destructor touches the departed
    // paintable later.
    watched_ = nullptr;
    tally_.reset();
  }
}

ChangeCounterText::ChangeCounterText(const ChangeCounterText& other)
    : Cloneable<ChangeCounterText>(other), counters(other.counters), onChange(other.onChange) {}

ChangeCounterText::~ChangeCounterText() {
  if (world_) world_->RemoveText(this);
}

void ChangeCounterText::OnEnable() {
  lastSent_.clear();  // a re-enabled output sends its reading again
  world_ = scene().GetService<PaintWorld>();
  if (!world_) {
    LogError("paint", std::string("change counter text on '") + gameObject().Path() +
                          "': the scene has no PaintWorld; it sends nothing");
    return;
  }
  world_->AddText(this);
}

void ChangeCounterText::OnDisable() {
  if (world_) world_->RemoveText(this);
  world_ = nullptr;
}

std::string ChangeCounterText::Text() const {
  size_t counted = 0, unchanged = 0;
  // Summing texels weights the counters by size: 100 of 100 unchanged and 0 of 300 give 100 * 100
  // / 400 = 25, where averaging the percentages would give 50.
  for (const ChangeCounter* c : counters) {
    if (!c) continue;
    counted += c->countedTexels();
    unchanged += c->unchangedTexels();
  }
  return std::to_string(counted == 0 ? 100 : int((unchanged * 100) / counted));
}

void ChangeCounterText::Send() {
  std::string text = Text();
  if (text == lastSent_) return;
  // Stored before the handler runs, so a handler that calls Send again with the same reading
  // returns early.
  lastSent_ = text;
  if (onChange) onChange(lastSent_);
}

}  // namespace eng
