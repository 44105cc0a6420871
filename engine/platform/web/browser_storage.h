#pragma once
// The web build's stored settings (and every other file of the user's data folder) live in a folder
// of emscripten's IndexedDB-backed file system, mounted and read back by the page before the game
// starts. Files written there live in memory until written out to the browser's storage; the page's
// loop writes them out after each frame that changed them, so a reload finds what the last frame
// committed.
//
// A write-out takes a while, and one still running when the page goes away (a reload right after a
// payment) is lost. So each small setting the store commits is also kept in the page's local storage,
// which is written at once, until a write-out that includes it has finished; the store reads these back
// when it opens (see Settings::Open).
#include <string>
#include <string_view>
#include <vector>

namespace eng::web {

// The user's data folder in the web build.
inline constexpr const char* kStorageDir = "/data";

// Writes the folder out when a file in it changed since the last write-out. One write-out runs at a
// time, and they come at most a quarter second apart; a change made meanwhile is written by the next.
void PersistIfChanged();
// Starts a write-out now if anything changed (the page is being hidden or the game ended).
void PersistNow();

// A setting as the local-storage journal keeps it.
struct JournalEntry {
  enum class Kind { Removed, Int, Text };
  std::string key;
  Kind kind = Kind::Removed;
  int ivalue = 0;
  std::string text;
};
// Keeps a committed setting in the journal until the next finished write-out.
void JournalInt(std::string_view key, int value);
void JournalText(std::string_view key, std::string_view text);
void JournalRemoved(std::string_view key);
// A committed value too big for the journal: the key's older journal entry, if any, is dropped.
void JournalForget(std::string_view key);
// The settings committed since the last finished write-out (empty without a page, as in the unit tests).
// An entry that does not read is logged and left out.
std::vector<JournalEntry> JournalEntries();

}  // namespace eng::web
