#include "engine/platform/web/browser_storage.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/log.h"
#include "engine/platform/crypto.h"

// The write-out is the page's (web/pre.js: Module.workshopStorage), which also mounts the folder and
// writes it out when the page is hidden; these calls tell it when the game has changed files.
// clang-format off
EM_JS(void, workshop_storage_persist, (int now), {
  if (Module.workshopStorage) Module.workshopStorage.persist(!!now);
});
// Keys and texts travel as Base64, so any bytes survive local storage's text.
EM_JS(void, workshop_storage_journal, (const char* key, int kind, const char* value), {
  if (Module.workshopStorage) Module.workshopStorage.journal(UTF8ToString(key), kind, UTF8ToString(value));
});
// A malloc'd UTF-8 text (freed by the caller), or 0 without a page.
EM_JS(char*, workshop_storage_journal_entries, (), {
  if (!Module.workshopStorage) return 0;
  return stringToNewUTF8(Module.workshopStorage.journalEntries());
});
// clang-format on

namespace eng::web {
namespace {

constexpr const char* kTag = "settings";

// Kinds as the page keeps them.
constexpr int kRemoved = -1, kForget = -2, kInt = 0, kText = 1;

void Journal(std::string_view key, int kind, const std::string& value) {
  workshop_storage_journal(Base64Encode(key).c_str(), kind, value.c_str());
}

}  // namespace

void PersistIfChanged() { workshop_storage_persist(0); }

void PersistNow() { workshop_storage_persist(1); }

void JournalInt(std::string_view key, int value) { Journal(key, kInt, std::to_string(value)); }
void JournalText(std::string_view key, std::string_view text) { Journal(key, kText, Base64Encode(text)); }
void JournalRemoved(std::string_view key) { Journal(key, kRemoved, ""); }
void JournalForget(std::string_view key) { Journal(key, kForget, ""); }

std::vector<JournalEntry> JournalEntries() {
  std::vector<JournalEntry> out;
  char* raw = workshop_storage_journal_entries();
  if (!raw) return out;
  const nlohmann::json doc = nlohmann::json::parse(raw, nullptr, false);
  std::free(raw);
  if (!doc.is_object()) {
    LogError(kTag, "the settings kept in the page's local storage do not read; ignoring them");
    return out;
  }
  for (const auto& [key64, e] : doc.items()) {
    const std::optional<std::string> key = Base64Decode(key64);
    const nlohmann::json* kind = e.is_object() && e.contains("k") ? &e["k"] : nullptr;
    const nlohmann::json* value = e.is_object() && e.contains("v") ? &e["v"] : nullptr;
    JournalEntry entry;
    bool ok = key && kind && kind->is_number_integer() && value && value->is_string();
    if (ok) {
      entry.key = *key;
      const std::string& v = value->get_ref<const std::string&>();
      switch (kind->get<int>()) {
        case kRemoved: entry.kind = JournalEntry::Kind::Removed; break;
        case kInt: {
          char* end = nullptr;
          const long long i = std::strtoll(v.c_str(), &end, 10);
          ok = !v.empty() && end && *end == '\0' && i >= INT32_MIN && i <= INT32_MAX;
          entry.kind = JournalEntry::Kind::Int;
          entry.ivalue = int(i);
          break;
        }
        case kText: {
          std::optional<std::string> text = Base64Decode(v);
          ok = text.has_value();
          entry.kind = JournalEntry::Kind::Text;
          if (text) entry.text = std::move(*text);
          break;
        }
        default: ok = false;
      }
    }
    if (ok)
      out.push_back(std::move(entry));
    else
      LogError(kTag, "a setting kept in the page's local storage does not read; ignoring it");
  }
  return out;
}

}  // namespace eng::web
