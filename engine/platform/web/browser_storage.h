#pragma once
// The web build's stored settings (and every other file of the user's data folder) live in a folder
// of emscripten's IndexedDB-backed file system, mounted and read back by the page before the game
// starts. Files written there live in memory until written out to the browser's storage; the page's
// loop writes them out after each frame that changed them, so a reload finds what the last frame
// committed.
namespace eng::web {

// The user's data folder in the web build.
inline constexpr const char* kStorageDir = "/data";

// Writes the folder out when a file in it changed since the last write-out. One write-out runs at a
// time, and they come at most a quarter second apart; a change made meanwhile is written by the next.
void PersistIfChanged();
// Starts a write-out now if anything changed (the page is being hidden or the game ended).
void PersistNow();

}  // namespace eng::web
