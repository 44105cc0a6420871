#pragma once
// The content catalogue's manifest: one JSON document that lists every content item with its kind,
// its file and its labels, e.g.
//   {"items": [{"kind": "sprite", "file": "content/stickers/cat.png", "labels": ["stickers"]}]}
// Files are catalogue paths: relative to the manifest's folder, '/'-separated. The reader checks the
// shape of each entry and never touches the files; which kinds exist is the catalogue's business.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// One catalogue item as the manifest lists it. (kind, file) identifies the item.
struct ManifestItem {
  std::string kind;
  std::string file;
  std::vector<std::string> labels;

  bool HasLabel(std::string_view label) const;
};

struct Manifest {
  std::vector<ManifestItem> items;  // in manifest order, which is delivery order
};

// Outcome of ReadManifest. ok is false only when the document as a whole is unusable (not JSON, no
// "items" array); then manifest is empty. Faulty entries are left out and each is described in
// problems, naming the source and the entry, so the rest of the catalogue still loads.
struct ManifestReadResult {
  bool ok = false;
  Manifest manifest;
  std::vector<std::string> problems;
};

// Parses manifest text; sourceName (the file name) starts every problem line.
ManifestReadResult ReadManifest(std::string_view text, std::string_view sourceName);

// True for a path that stays inside the catalogue folder: non-empty, relative, '/'-separated, and
// without empty, "." or ".." segments, backslashes, colons or control characters.
bool IsCatalogPath(std::string_view path);

}  // namespace eng
