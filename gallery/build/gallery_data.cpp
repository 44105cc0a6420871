/*
 * Copies the gallery's tuning values from parsed JSON into a GalleryData, handing each number over
 * with the lower and upper bound allowed for it.
 */
#include "gallery/build/gallery_data.h"

#include <nlohmann/json.hpp>

#include "scene/json_fields.h"

namespace scene {

void ParseGalleryData(const nlohmann::json& section, GalleryData& d, const std::string& origin) {
  // Returning before any field is read leaves `d` as the caller passed it, so a malformed section
  // still gives a usable gallery built from the struct's initialisers.
  if (!section.is_object()) {
    eng::LogError("scene", origin + ": 'gallery' must be an object; keeping the defaults");
    return;
  }
  const JsonFields f(section, "gallery", origin);
  f.Vec<3>("framesOffset", d.framesOffset);
  f.Float("frameSize", d.frameSize, 0.05f, 3.0f);
  f.Float("frameSpacing", d.frameSpacing, 0.0f, 5.0f);
  f.Float("shotDelay", d.shotDelay, 0.0f, 5.0f);
  f.Int("pictureSize", d.pictureSize, 32, 512);
  f.Float("shareSeconds", d.shareSeconds, 1.0f, 600.0f);
  f.Float("filmInterval", d.filmInterval, 0.02f, 10.0f);
  f.Int("filmSize", d.filmSize, 32, 1024);
  f.Int("filmFrames", d.filmFrames, 2, 500);
  f.Float("filmFrameSeconds", d.filmFrameSeconds, 0.02f, 5.0f);
  f.Float("filmHoldSeconds", d.filmHoldSeconds, 0.0f, 30.0f);
}

}  // namespace scene
