/*
 * Fans brush stamps out to the registered paintables and runs their once-a-frame work. A stamp
 * goes through ForTargets, which hands each live paintable's surface, map and placement to a brush
 * function; after a committed change the paintable tells its counters. The Render hook sends
 * counter texts and pushes changed tiles, and the EndOfFrame hook reverts previews and polls the
 * store. Both lists hold raw, non-owning pointers, so an entry has to be removed before its object
 * goes away.
 */
#include "engine/paint/paint_world.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/change_counter.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace eng {

PaintWorld::PaintWorld(Scene& scene, const PaintWorldDesc& desc) : scene_(scene) {
  ENG_ASSERT(scene.GetService<Renderer>() == nullptr,
             "create the PaintWorld before the Renderer, so paint is pushed before the frame is drawn");
  if (desc.settings) {
    store_ = std::make_unique<PaintStore>(
        *desc.settings, PaintStoreDesc{.encoderThread = desc.encoderThread, .frameLocked = desc.frameLocked});
  }
  scene_.SetService<PaintWorld>(this);
  // The hooks capture this and the destructor does not take them out of the scene. The weak
  // pointer expires with the world, so a hook that runs afterwards does nothing.
  std::weak_ptr<bool> alive = alive_;
  scene_.AddPhaseHook(FramePhase::Render, [this, alive] {
    if (!alive.expired()) Flush();
  });
  scene_.AddPhaseHook(FramePhase::EndOfFrame, [this, alive] {
    if (!alive.expired()) EndFrame();
  });
}

PaintWorld::~PaintWorld() {
  // Clearing the back pointers keeps a paintable that outlives the world from calling Remove on it
  // in its own destructor.
  for (PaintableTexture* p : active_) p->world_ = nullptr;
  for (ChangeCounterText* t : texts_) t->world_ = nullptr;
  // Unregisters only itself; another PaintWorld set as the service since then stays.
  if (scene_.GetService<PaintWorld>() == this) scene_.SetService<PaintWorld>(nullptr);
}

void PaintWorld::Add(PaintableTexture* p) {
  if (std::find(active_.begin(), active_.end(), p) == active_.end()) active_.push_back(p);
}

void PaintWorld::Remove(PaintableTexture* p) {
  active_.erase(std::remove(active_.begin(), active_.end(), p), active_.end());
}

void PaintWorld::AddText(ChangeCounterText* t) {
  if (std::find(texts_.begin(), texts_.end(), t) == texts_.end()) texts_.push_back(t);
}

void PaintWorld::RemoveText(ChangeCounterText* t) {
  texts_.erase(std::remove(texts_.begin(), texts_.end(), t), texts_.end());
}

template <class Fn>
int PaintWorld::ForTargets(const std::vector<PaintableTexture*>& targets, Fn&& fn) {
  int written = 0;
  // Copied: a counter's handler could deactivate a paintable while we iterate.
  const std::vector<PaintableTexture*> list = active_;
  for (PaintableTexture* p : list) {
    // The copied list can be out of date: an entry deactivated by an earlier call in this loop has
    // no surface or map left to paint with.
    if (!p->active() || p->world_ != this) continue;
    if (!targets.empty() && std::find(targets.begin(), targets.end(), p) == targets.end()) continue;
    // Built afresh for each paintable and stamp, so the brush works with the object's current
    // placement.
    PaintTarget target{p->surface(), p->texelMap(), p->localToWorld()};
    written += fn(target, *p);
  }
  return written;
}

int PaintWorld::StampSphere(const SphereStamp& brush, glm::vec3 center, float pressure,
                            const std::vector<PaintableTexture*>& targets) {
  return ForTargets(targets, [&](const PaintTarget& t, PaintableTexture& p) {
    const int n = PaintSphere(t, brush, center, pressure);
    if (n > 0) p.AfterStamp();
    return n;
  });
}

int PaintWorld::StampDecal(const DecalStamp& brush, glm::vec3 point, glm::vec3 normal, const glm::quat& orientation,
                           StampMode mode, float pressure, const std::vector<PaintableTexture*>& targets) {
  return ForTargets(targets, [&](const PaintTarget& t, PaintableTexture& p) {
    const int n = PaintDecal(t, brush, point, normal, orientation, mode, pressure);
    // Counters follow committed paint only. A preview leaves lastStampRuns as it was, so counting
    // after one would read the previous commit's runs again.
    if (n > 0 && mode == StampMode::Commit) p.AfterStamp();
    return n;
  });
}

int PaintWorld::StampSmear(const SmearStamp& brush, glm::vec3 from, glm::vec3 to,
                           const std::vector<PaintableTexture*>& targets) {
  return ForTargets(targets, [&](const PaintTarget& t, PaintableTexture& p) {
    const int n = PaintSmear(t, brush, from, to);
    if (n > 0) p.AfterStamp();
    return n;
  });
}

StoredTextureResult PaintWorld::LoadTexture(std::string_view name) {
  StoredTextureResult result;
  if (!store_) {
    result.error = std::string("cannot load '") + std::string(name) + "': the painting kit has no stored settings";
    LogError("paint", result.error);
    return result;
  }
  StoredImageResult image = store_->Load(name);
  if (!image.ok) {
    result.error = image.error;
    return result;
  }
  result.texture = Texture::FromImage(std::move(image.image));
  result.texture->name = std::string(name);
  result.ok = true;
  return result;
}

void PaintWorld::Flush() {
  const std::vector<ChangeCounterText*> texts = texts_;
  for (ChangeCounterText* t : texts) {
    // A Send may remove other texts, so each pointer is looked up in the live list before it is
    // used. Tiles come after the loop, so paint made during a Send still reaches the textures in
    // this flush.
    if (std::find(texts_.begin(), texts_.end(), t) != texts_.end()) t->Send();
  }
  for (PaintableTexture* p : active_) p->PushTiles();
}

void PaintWorld::EndFrame() {
  for (PaintableTexture* p : active_) {
    // Reverting marks the preview's tiles dirty again, so the next Flush uploads the restored
    // texels. A preview therefore has to be stamped again each frame to stay visible.
    if (p->surface()) p->surface()->RevertPreview();
  }
  if (store_) store_->Poll();
}

}  // namespace eng
