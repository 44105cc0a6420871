// Fuzzes the content catalogue's manifest reader and the catalogue over what it reads.
// Properties: no crash or sanitizer report on any input; a document that is not a manifest gives no
// items and says why; every kept item has a kind, a path inside the catalogue folder, distinct
// non-empty labels, and no (kind, file) twice; the kept items written back as a manifest read again
// to the same items with no problems; loading any label of them completes once, inside a few frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/catalog.h"
#include "engine/platform/manifest.h"

namespace {

bool SameItems(const eng::Manifest& a, const eng::Manifest& b) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    const auto& x = a.items[i];
    const auto& y = b.items[i];
    if (x.kind != y.kind || x.file != y.file || x.labels != y.labels) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    eng::SetLogSink([](eng::LogLevel, const char*, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const eng::ManifestReadResult r = eng::ReadManifest(text, "fuzz.json");
  if (!r.ok && (!r.manifest.items.empty() || r.problems.empty())) std::abort();
  for (const std::string& p : r.problems) {
    if (p.rfind("fuzz.json: ", 0) != 0) std::abort();  // every problem names the file
  }
  std::set<std::pair<std::string, std::string>> seen;
  nlohmann::json items = nlohmann::json::array();
  for (const eng::ManifestItem& item : r.manifest.items) {
    if (item.kind.empty() || !eng::IsCatalogPath(item.file)) std::abort();
    if (!seen.emplace(item.kind, item.file).second) std::abort();
    std::set<std::string> labels(item.labels.begin(), item.labels.end());
    if (labels.size() != item.labels.size() || labels.count("")) std::abort();
    items.push_back({{"kind", item.kind}, {"file", item.file}, {"labels", item.labels}});
  }
  if (r.ok) {
    const std::string again = nlohmann::json{{"items", items}}.dump();
    const eng::ManifestReadResult back = eng::ReadManifest(again, "fuzz.json");
    if (!back.ok || !back.problems.empty() || !SameItems(back.manifest, r.manifest)) std::abort();
  }

  // The catalogue over the kept items: every kind is known, no file exists (the root does not), so
  // every item is skipped and each load still completes exactly once.
  if (r.manifest.items.empty()) return 0;
  eng::Catalog catalog{eng::CatalogDesc{.itemsPerFrame = 8, .backgroundDecode = false}};
  std::set<std::string> kinds;
  for (const auto& item : r.manifest.items) kinds.insert(item.kind);
  for (const std::string& kind : kinds) {
    catalog.RegisterKind<int>(kind, [](const eng::CatalogSource&, std::string&) { return std::make_shared<int>(1); });
  }
  catalog.SetManifest(r.manifest, "/nonexistent-fuzz-root", "fuzz.json");
  const eng::ManifestItem& first = r.manifest.items.front();
  int completions = 0;
  size_t delivered = 0;
  eng::CatalogLoad load = catalog.LoadAll<int>(first.kind, first.labels.empty() ? "" : first.labels.front(),
                                               [&](const std::shared_ptr<int>&) { ++delivered; });
  load.OnCompleted([&] { ++completions; });
  for (size_t frame = 0; frame <= r.manifest.items.size() / 8 + 1; ++frame) catalog.Pump();
  if (completions != 1 || delivered != 0 || catalog.loadsInFlight() != 0) std::abort();
  return 0;
}
