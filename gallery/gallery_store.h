#pragma once
// The gallery of finished controllers, kept in the user's data folder: for each controller handed
// back, a small picture (PNG), the record of how it was made (JSON) and, when it was filmed, a short
// animation of its making (GIF), the last kGalleryLimit at most. Files that are damaged or half there are skipped with
// a log line; nothing else in the folder is touched.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/image.h"

namespace gallery {

inline constexpr int kGalleryLimit = 24;

// How a finished controller was made.
struct GalleryRecord {
  int id = 0;              // order of making, from 1; the newest has the largest
  std::string model;       // "XBox", "Playstation", "NintendoSwitch"
  std::string decoration;  // "colour dip", "pattern dip", "spray", "stickers"
  std::vector<std::string>
      details;         // what the decoration stage chose, as it names it (colours, pattern, stencil, stickers)
  int buttonSet = -1;  // index of the button set in the catalogue order, -1 when none was picked
  int coins = 0;       // coins the customer paid
};

nlohmann::ordered_json ToJson(const GalleryRecord& r);
// Reads a record; std::nullopt (with `error`) when a field is missing or of the wrong kind.
std::optional<GalleryRecord> RecordFromJson(const nlohmann::json& j, std::string& error);

struct GalleryEntry {
  GalleryRecord record;
  eng::Image picture;  // RGBA8, bottom row first
};

class GalleryStore {
 public:
  // `folder` is made when the first entry is added.
  explicit GalleryStore(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }

  // Every readable entry, newest first, at most kGalleryLimit.
  std::vector<GalleryEntry> Load() const;
  // Adds an entry with the next id (the record's id is ignored and set), with its animation when
  // `animation` holds one (GIF bytes); drops the oldest beyond the limit. Returns the id, or 0 with the
  // reason logged when the files cannot be written (an animation that cannot be written is logged and
  // left out: the entry is kept without it).
  int Add(GalleryRecord record, const eng::Image& picture, const std::vector<uint8_t>& animation = {});
  // The path of entry `id`'s animation, or empty when it has none.
  std::string AnimationOf(int id) const;
  // The number of entries on disk (both files present), without decoding pictures.
  int Count() const;

 private:
  std::vector<int> Ids() const;  // ids with both files present, ascending
  std::string PathOf(int id, const char* ext) const;

  std::string folder_;
};

}  // namespace gallery
