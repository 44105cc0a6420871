#pragma once
// Change counters on paintable textures. A ChangeCounter compares a paintable's surface with a
// reference picture and knows, after every stamp, the share of texels still unchanged (ChangeTally
// does the counting, incrementally). A ChangeCounterText sends that share, as an integer percentage in
// decimal text, to its handler whenever the text changes ("100" before anything is painted).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/paint/change_tally.h"

namespace eng {

class PaintableTexture;
class PaintWorld;
class TexelMask;
class Texture;

class ChangeCounter : public Cloneable<ChangeCounter> {
 public:
  ChangeCounter() = default;
  ChangeCounter(const ChangeCounter& other);
  ~ChangeCounter() override;

  // The paintable watched; null: the one on this object, found when the counter is created.
  PaintableTexture* paintable = nullptr;
  // What "unchanged" means; null: the surface as it is when the paintable activates. A reference of
  // another size than the surface is logged and the surface at activation is used instead.
  std::shared_ptr<Texture> reference;
  // A texel counts as changed when a channel differs from the reference by more than this (0..255).
  int threshold = 0;
  // The texels that count; null: every texel the watched paintable maps. A mask of another size than
  // the surface is logged and every mapped texel counts instead.
  std::shared_ptr<const TexelMask> counted;

  // Share of the counted texels still unchanged, floored: 100 while nothing changed and while the
  // paintable is inactive.
  int UnchangedPercent() const;
  // Counted and unchanged texels (0 and 0 while inactive), for combining several counters.
  size_t countedTexels() const { return tally_ ? tally_->countedCount() : 0; }
  size_t unchangedTexels() const { return tally_ ? tally_->countedCount() - tally_->changedCount() : 0; }
  // Recounts from scratch (what activation does); the incremental count always agrees with it.
  void Recount();

  // Notifications from the watched paintable.
  void paintableActivated(PaintableTexture* p);
  void paintableDeactivated(PaintableTexture* p);
  void paintableReloaded(PaintableTexture* p);
  void stamped(PaintableTexture* p);
  void paintableGone(PaintableTexture* p);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Watch(PaintableTexture* p);
  void Build();

  PaintableTexture* watched_ = nullptr;
  std::optional<ChangeTally> tally_;
};

class ChangeCounterText : public Cloneable<ChangeCounterText> {
 public:
  ChangeCounterText() = default;
  ChangeCounterText(const ChangeCounterText& other);
  ~ChangeCounterText() override;

  // The counters combined into one reading (texel-weighted); null slots are skipped. Game code may
  // re-point a slot at any time; the next frame's reading follows.
  std::vector<ChangeCounter*> counters;
  // Called with the reading as decimal text ("100", "62") whenever it differs from the last one sent.
  std::function<void(const std::string&)> onChange;

  // The reading now, as text.
  std::string Text() const;
  // The text last sent to the handler (empty before the first).
  const std::string& lastSent() const { return lastSent_; }
  // Sends the reading if it changed. The PaintWorld calls it every frame, after the frame's stamps.
  void Send();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PaintWorld;
  PaintWorld* world_ = nullptr;
  std::string lastSent_;
};

}  // namespace eng
