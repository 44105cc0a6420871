/*
 * Stores finished controllers as numbered files in one folder and reads them back. The folder
 * itself is the index: no list is kept in memory, and Ids() scans the names afresh for each Load,
 * Count and Add. A record and its picture must both exist before an id counts, and the order in
 * which Add writes and removes files relies on that. Failures are logged and end in a skipped
 * entry, a 0 or an empty path.
 */
#include "gallery/gallery_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/png_codec.h"

namespace gallery {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "controller-";
// A record or picture far larger than ours is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

// The id of a file we wrote ("controller-000012.png" → 12), or 0.
int IdOf(const fs::path& p, const char* ext) {
  // The name must match PathOf's pattern exactly, so a leftover "controller-000012.png.tmp" is
  // rejected by its length. The length test also has to come first: it keeps the suffix position
  // below from wrapping around on a name shorter than ext.
  const std::string name = p.filename().string();
  const std::string prefix = kPrefix;
  if (name.size() != prefix.size() + 6 + std::strlen(ext) || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - std::strlen(ext), std::strlen(ext), ext) != 0) {
    return 0;
  }
  int id = 0;
  for (size_t i = prefix.size(); i < prefix.size() + 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    id = id * 10 + (name[i] - '0');
  }
  return id;
}

std::optional<std::string> ReadSmallFile(const fs::path& p, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    error = "not a regular file";
    return std::nullopt;
  }
  // The size is checked before anything is read, so an oversized file never reaches memory. An
  // empty file is no error here and comes back as an empty string.
  const std::uintmax_t size = fs::file_size(p, ec);
  if (ec || size > kMaxFileBytes) {
    error = ec ? ec.message() : "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  if (!in && !in.eof()) {
    error = "cannot be read";
    return std::nullopt;
  }
  return ss.str();
}

// Writes beside the target and renames, so a crash leaves either the old file or the whole new one.
bool WriteFileAtomically(const fs::path& p, const std::string& bytes, std::string& error) {
  const fs::path tmp = p.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename, since some platforms refuse to rename a
    // file that is still open.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing now brings out errors still held in the buffer, such as a full disk, while the
    // target is untouched.
    out.flush();
    if (!out) {
      error = "cannot write '" + tmp.string() + "'";
      std::error_code ec;
      fs::remove(tmp, ec);  // ours: made just now
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  if (ec) {
    error = "cannot rename '" + tmp.string() + "': " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

nlohmann::ordered_json ToJson(const GalleryRecord& r) {
  return {{"id", r.id},           {"model", r.model},         {"decoration", r.decoration},
          {"details", r.details}, {"buttonSet", r.buttonSet}, {"coins", r.coins}};
}

std::optional<GalleryRecord> RecordFromJson(const nlohmann::json& j, std::string& error) {
  if (!j.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  GalleryRecord r;
  // Success is read from `error`, so the caller must pass it in empty; leftover text would reject
  // a good record. The contains() test precedes every j[key] because indexing a const object with
  // a missing key is undefined.
  auto need = [&](const char* key, bool ok) {
    if (!j.contains(key) || !ok) error = std::string("'") + key + "' is missing or of the wrong kind";
    return error.empty();
  };
  if (!need("id", j.contains("id") && j["id"].is_number_integer()) ||
      !need("model", j.contains("model") && j["model"].is_string()) ||
      !need("decoration", j.contains("decoration") && j["decoration"].is_string()) ||
      !need("buttonSet", j.contains("buttonSet") && j["buttonSet"].is_number_integer()) ||
      !need("coins", j.contains("coins") && j["coins"].is_number_integer())) {
    return std::nullopt;
  }
  r.id = j["id"].get<int>();
  r.model = j["model"].get<std::string>();
  r.decoration = j["decoration"].get<std::string>();
  r.buttonSet = j["buttonSet"].get<int>();
  r.coins = j["coins"].get<int>();
  // Details are optional: a missing or non-array value leaves the list empty, and elements that
  // are not strings are dropped.
  if (j.contains("details") && j["details"].is_array()) {
    for (const auto& d : j["details"]) {
      if (d.is_string()) r.details.push_back(d.get<std::string>());
    }
  }
  return r;
}

// Pads the id to the six digits IdOf expects, so 12 with ".png" gives "controller-000012.png".
// That is 21 characters, well within the buffer.
std::string GalleryStore::PathOf(int id, const char* ext) const {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06d%s", kPrefix, id, ext);
  return (fs::path(folder_) / name).string();
}

std::vector<int> GalleryStore::Ids() const {
  std::vector<int> ids;
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return ids;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const int id = IdOf(it->path(), ".json");
    if (id > 0 && fs::exists(PathOf(id, ".png"), ec)) ids.push_back(id);
  }
  // Directory order is unspecified; Load and Add both depend on the newest id being last.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Counts damaged pairs too, so it can be higher than the number of entries Load returns.
int GalleryStore::Count() const { return std::min(int(Ids().size()), kGalleryLimit); }

std::vector<GalleryEntry> GalleryStore::Load() const {
  std::vector<GalleryEntry> out;
  std::vector<int> ids = Ids();
  // The limit applies to entries that loaded, so a damaged one does not use up a place: with 25
  // pairs and the newest unreadable, the other 24 are returned.
  for (auto it = ids.rbegin(); it != ids.rend() && int(out.size()) < kGalleryLimit; ++it) {
    const int id = *it;
    std::string error;
    const std::optional<std::string> text = ReadSmallFile(PathOf(id, ".json"), error);
    std::optional<GalleryRecord> record;
    if (text) {
      // With exceptions turned off, bad text gives a discarded value instead of throwing, and the
      // loop can go on to the next entry.
      const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
      if (j.is_discarded())
        error = "not JSON";
      else
        record = RecordFromJson(j, error);
    }
    if (!record) {
      eng::LogError("gallery", "skipping '" + PathOf(id, ".json") + "': " + error);
      continue;
    }
    record->id = id;  // the file's name is the truth: a copied record keeps its place
    const std::optional<std::string> png = ReadSmallFile(PathOf(id, ".png"), error);
    if (!png) {
      eng::LogError("gallery", "skipping '" + PathOf(id, ".png") + "': " + error);
      continue;
    }
    eng::PngDecodeResult decoded = eng::DecodePng(reinterpret_cast<const uint8_t*>(png->data()), png->size());
    if (!decoded.ok) {
      eng::LogError("gallery", "skipping '" + PathOf(id, ".png") + "': " + decoded.error);
      continue;
    }
    out.push_back({std::move(*record), std::move(decoded.image)});
  }
  return out;
}

// An id of 0, which Add returns on failure, simply gives an empty path.
std::string GalleryStore::AnimationOf(int id) const {
  std::error_code ec;
  const std::string path = PathOf(id, ".gif");
  return id > 0 && fs::is_regular_file(path, ec) ? path : std::string();
}

int GalleryStore::Add(GalleryRecord record, const eng::Image& picture, const std::vector<uint8_t>& animation) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    eng::LogError("gallery", "cannot make the gallery folder '" + folder_ + "': " + ec.message());
    return 0;
  }
  const std::vector<int> ids = Ids();
  // Takes the highest id plus one, not the count, so gaps do no harm: 3, 4 and 7 on disk give 8.
  record.id = ids.empty() ? 1 : ids.back() + 1;
  // A seventh digit would produce names IdOf no longer recognises.
  if (record.id > 999999) {
    eng::LogError("gallery", "the gallery's numbering is used up in '" + folder_ + "'");
    return 0;
  }
  const eng::PngEncodeResult png = eng::EncodePng(picture);
  if (!png.ok) {
    eng::LogError("gallery", "cannot encode the picture: " + png.error);
    return 0;
  }
  std::string error;
  // The picture first: a record is only listed with its picture beside it.
  if (!WriteFileAtomically(PathOf(record.id, ".png"), std::string(png.bytes.begin(), png.bytes.end()), error) ||
      !WriteFileAtomically(PathOf(record.id, ".json"), ToJson(record).dump(), error)) {
    eng::LogError("gallery", error);
    // Takes back the picture when the record could not be written, so no half entry stays behind.
    fs::remove(PathOf(record.id, ".png"), ec);
    return 0;
  }
  if (animation.empty()) {
    fs::remove(PathOf(record.id, ".gif"), ec);  // left by an entry of this number removed by hand
  } else if (!WriteFileAtomically(PathOf(record.id, ".gif"), std::string(animation.begin(), animation.end()), error)) {
    eng::LogError("gallery", "controller #" + std::to_string(record.id) + " is kept without its animation: " + error);
  }
  // Only the newest kGalleryLimit stay; older files of ours go (never anything else in the folder).
  std::vector<int> all = Ids();
  // Ids run oldest first, so the front of the list goes: with 26 pairs, indices 0 and 1 are
  // removed. Adding the limit to i, not subtracting it from the size, avoids unsigned wrap-around
  // in a short gallery.
  for (size_t i = 0; i + size_t(kGalleryLimit) < all.size(); ++i) {
    // Once the record is gone the entry is no longer listed, even if removal stops here.
    fs::remove(PathOf(all[i], ".json"), ec);
    fs::remove(PathOf(all[i], ".png"), ec);
    fs::remove(PathOf(all[i], ".gif"), ec);
  }
  return record.id;
}

}  // namespace gallery
