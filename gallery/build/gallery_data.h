#pragma once
// Scene values of the gallery, the "gallery" section of scene/data/workshop.json: where the three
// picture frames hang over the showcase shelf, and how the pictures and films are taken.
#include <string>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

namespace scene {

struct GalleryData {
  glm::vec3 framesOffset{0.0f, 0.55f, 0.08f};  // from the showcase shelf to the middle frame
  float frameSize = 0.42f;                     // world units, square
  float frameSpacing = 0.6f;                   // between the frames' centres
  float shotDelay = 0.8f;                      // seconds from the presentation's start to the picture
  int pictureSize = 160;                       // pixels
  // Seconds the hand-back's Share stays up after the picture, counted while no pop-up covers it; it
  // goes sooner when the player takes the next customer's controller or opens the gallery.
  float shareSeconds = 20.0f;
  // The film of each controller's making (the share card's animation).
  float filmInterval = 0.25f;     // seconds of play between frames at the start (doubled as the film fills)
  int filmSize = 320;             // pixels of the film's longer side
  int filmFrames = 72;            // frames kept at most
  float filmFrameSeconds = 0.1f;  // each frame's time on screen when the film plays
  float filmHoldSeconds = 1.5f;   // the last frame's, the finished controller
};

// Reads the "gallery" section; bad values keep the defaults and are logged with `origin`.
void ParseGalleryData(const nlohmann::json& section, GalleryData& out, const std::string& origin);

}  // namespace scene
