/*
 * Turns manifest text into a list of items and a list of problem lines. ReadManifest checks the
 * document's outer shape, then hands each entry to ReadItem, which has IsCatalogPath judge the
 * file path. Entries that pass and are not repeats are appended in document order; the others
 * leave a problem line and the loop goes on. JSON types are tested before values are taken, so
 * malformed input ends in a message and not in an exception.
 */
#include "engine/platform/manifest.h"

#include <algorithm>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

namespace eng {

namespace {

using Json = nlohmann::json;

// The index counts from 0 over all entries, skipped ones included, so it matches the position in
// the JSON array.
std::string EntryName(std::string_view source, size_t index, const std::string& file) {
  std::string s = std::string(source) + ": item " + std::to_string(index);
  if (!file.empty()) s += " (" + file + ")";
  return s;
}

// Checks one entry; on success fills item, otherwise says what is wrong.
bool ReadItem(const Json& j, ManifestItem& item, std::string& error) {
  if (!j.is_object()) {
    error = std::string("expected an object, found ") + j.type_name();
    return false;
  }
  // The file is picked up before the kind is checked, so that a problem line can name it even when
  // the kind is at fault.
  auto file = j.find("file");
  if (file != j.end() && file->is_string()) item.file = file->get<std::string>();
  auto kind = j.find("kind");
  if (kind == j.end() || !kind->is_string() || kind->get_ref<const std::string&>().empty()) {
    error = "\"kind\" must be a non-empty text";
    return false;
  }
  item.kind = kind->get<std::string>();
  if (file == j.end() || !file->is_string()) {
    error = "\"file\" must be a text";
    return false;
  }
  if (!IsCatalogPath(item.file)) {
    error = "\"file\" must be a relative path inside the catalogue folder";
    return false;
  }
  auto labels = j.find("labels");
  if (labels == j.end()) return true;  // an item without labels is listed but never loaded by label
  if (!labels->is_array()) {
    error = "\"labels\" must be an array of texts";
    return false;
  }
  for (const Json& l : *labels) {
    if (!l.is_string() || l.get_ref<const std::string&>().empty()) {
      error = "\"labels\" must hold only non-empty texts";
      return false;
    }
    const std::string& label = l.get_ref<const std::string&>();
    // A repeated label is dropped and the first one keeps its place.
    if (std::find(item.labels.begin(), item.labels.end(), label) == item.labels.end()) item.labels.push_back(label);
  }
  return true;
}

}  // namespace

bool ManifestItem::HasLabel(std::string_view label) const {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// Checks the path segment by segment. "a/b" yields "a" and "b", then start is 4, past the size of
// 3, and the loop ends. The loop also runs when start equals the size, so "a/" yields a last empty
// segment and is refused, as is "a//b".
bool IsCatalogPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view seg = path.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
    // control characters.
    for (char c : seg) {
      if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    start = end + 1;
  }
  return true;
}

ManifestReadResult ReadManifest(std::string_view text, std::string_view sourceName) {
  ManifestReadResult r;
  const std::string source(sourceName);
  const Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    r.problems.push_back(source + ": not valid JSON");
    return r;
  }
  if (!doc.is_object()) {
    r.problems.push_back(source + ": expected a JSON object with an \"items\" array, found " + doc.type_name());
    return r;
  }
  auto items = doc.find("items");
  if (items == doc.end() || !items->is_array()) {
    r.problems.push_back(source + ": \"items\" must be an array");
    return r;
  }
  // The document is usable from here on: ok stays true even if every entry is skipped.
  r.ok = true;
  // The key is kind and file together, so one file may appear under two kinds. Only entries that
  // passed ReadItem are entered, so a faulty entry does not block a later correct one.
  std::set<std::pair<std::string, std::string>> seen;
  for (size_t i = 0; i < items->size(); ++i) {
    ManifestItem item;
    std::string error;
    if (!ReadItem((*items)[i], item, error)) {
      r.problems.push_back(EntryName(source, i, item.file) + ": " + error + "; item skipped");
      continue;
    }
    // One entry per item: a second one would deliver the item twice in a single load.
    if (!seen.emplace(item.kind, item.file).second) {
      r.problems.push_back(EntryName(source, i, item.file) + ": listed twice as " + item.kind + "; item skipped");
      continue;
    }
    r.manifest.items.push_back(std::move(item));
  }
  return r;
}

}  // namespace eng
