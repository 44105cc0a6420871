/*
 * Collects compressed frames while a controller is being decorated and joins them into one GIF.
 * OnUpdate starts a film by itself once the game is in a decoration stage, then on each update
 * takes in the copies that have arrived and, when the wait is over, asks the frame tap for
 * another. Copies arrive later than they are asked for, so Finish has to collect once more before
 * joining. A new customer's controller throws the film away.
 */
#include "gallery/gallery_film.h"

#include <algorithm>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/gif_codec.h"
#include "engine/render/frame_tap.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"

namespace gallery {

// The listener stays in the manager's static list after this component is gone, so it checks
// `alive` before touching the scene or `this`.
void GalleryFilm::OnCreate() {
  eng::Scene* s = &scene();
  const eng::ObjectHandle self = gameObject().handle();
  std::weak_ptr<bool> alive = alive_;
  game::GameManager::onChangeState.push_back([this, s, self, alive](game::GameState state) {
    if (alive.expired() || !s->Get(self)) return;
    // A new customer's controller: whatever was filmed of an unfinished one goes.
    if (state == game::GameState::SelectCharacter || state == game::GameState::CleanController) {
      filming_ = false;
      frames_.clear();
    }
  });
}

void GalleryFilm::OnDestroy() { alive_.reset(); }

void GalleryFilm::Start(eng::FrameTap& tap) {
  tap.Collect();  // copies of another film still on their way
  frames_.clear();
  filming_ = true;
  wait_ = 0;
  // The floor of 0.02 seconds keeps a zero or negative setting from asking for a frame on every
  // update.
  every_ = std::max(0.02f, interval);
  width_ = height_ = 0;
}

void GalleryFilm::OnUpdate() {
  auto* renderer = scene().GetService<eng::Renderer>();
  eng::FrameTap* tap = renderer ? renderer->frameTap() : nullptr;
  const game::GameManager* gm = game::GameManager::instance;
  const int stage = gm ? gm->currentStageIndex() : -1;
  if (!filming_ && stage >= game::kColourDipStage && stage <= game::kStickerStage && tap && eng::GifAvailable())
    Start(*tap);
  if (!filming_ || !tap) return;
  for (const eng::Image& frame : tap->Collect()) Keep(frame);
  wait_ -= scene().time().deltaTime;
  if (wait_ > 0) return;
  const glm::ivec2 screen = renderer->screenSize();
  if (screen.x <= 0 || screen.y <= 0) return;
  if (width_ == 0) {
    // The film keeps the size of its first frame; a window resized meanwhile is scaled into it.
    const float scale = float(longSide) / float(std::max(screen.x, screen.y));
    // Rounded to the nearest pixel and at least 2: a 1280 × 720 screen with longSide 320 has scale
    // 0.25 and films at 320 × 180.
    width_ = std::max(2, int(float(screen.x) * scale + 0.5f));
    height_ = std::max(2, int(float(screen.y) * scale + 0.5f));
  }
  // Adding to the wait keeps the overshoot, so the average pace holds: at -0.006 with an interval
  // of 0.25 the next wait is 0.244. A refused request leaves the wait spent and is tried again on
  // the next update.
  if (tap->Request({width_, height_})) wait_ += every_;
}

void GalleryFilm::Keep(const eng::Image& frame) {
  // The joined GIF has a single size, so a copy asked for at another size is dropped.
  if (frame.width != width_ || frame.height != height_) return;
  std::string error;
  std::vector<uint8_t> bytes = eng::EncodeGifFrame(frame, error);
  if (bytes.empty()) {
    eng::LogError("gallery", "the film of the controller stops: " + error);
    filming_ = false;
    frames_.clear();
    return;
  }
  frames_.push_back(std::move(bytes));
  if (int(frames_.size()) >= std::max(2, maxFrames)) {
    // Full: keep every other frame and take frames half as often from now on.
    size_t kept = 0;
    for (size_t i = 0; i < frames_.size(); i += 2) frames_[kept++] = std::move(frames_[i]);
    frames_.resize(kept);
    every_ *= 2;
  }
}

std::vector<uint8_t> GalleryFilm::Finish() {
  if (!filming_) return {};
  filming_ = false;
  auto* renderer = scene().GetService<eng::Renderer>();
  if (eng::FrameTap* tap = renderer ? renderer->frameTap() : nullptr) {
    for (const eng::Image& frame : tap->Collect(true)) Keep(frame);
  }
  std::vector<std::vector<uint8_t>> frames = std::move(frames_);
  frames_.clear();
  // One frame makes no animation, so the caller gets an empty result, as when nothing was filmed.
  if (frames.size() < 2) return {};
  return eng::JoinGif(width_, height_, frames, frameSeconds, holdSeconds);
}

}  // namespace gallery
