#pragma once
// Films the controller being made, for the share card's animated picture: from the start of the
// decoration stage until the hand-back's picture, a small copy of a drawn frame every `interval` seconds
// of play, compressed as it comes. A long session is thinned as it goes (every other frame dropped and
// the interval doubled when the film is full), so the film always spans the whole making in at most
// `maxFrames` frames, and plays back in a few seconds whatever the player took. Without a renderer
// (headless) nothing is filmed.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "game/game_types.h"

namespace eng {
class FrameTap;
struct Image;
}  // namespace eng

namespace gallery {

class GalleryFilm : public eng::Component {
 public:
  // --- scene settings ---
  float interval = 0.25f;     // seconds of play between frames at the start
  int longSide = 320;         // pixels of the film's longer side
  int maxFrames = 72;         // frames kept at most
  float frameSeconds = 0.1f;  // each frame's time on screen when the film plays
  float holdSeconds = 1.5f;   // the last frame's (the finished controller)

  // The film of the controller being made, as a looping GIF, and stops filming; empty when nothing was
  // filmed (headless, no GIF support, a stage shorter than a frame).
  std::vector<uint8_t> Finish();
  bool filming() const { return filming_; }
  int frames() const { return int(frames_.size()); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  void Start(eng::FrameTap& tap);
  void Keep(const eng::Image& frame);

  bool filming_ = false;
  double wait_ = 0;   // seconds of play until the next frame is asked for
  double every_ = 0;  // the interval now (doubled at each thinning)
  int width_ = 0, height_ = 0;
  std::vector<std::vector<uint8_t>> frames_;  // compressed frames of the film, oldest first
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gallery
