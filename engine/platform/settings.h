#pragma once
// Stored settings: integers and texts by key, kept in an SQLite database (WAL journal, one row per key).
// Values are cached in memory; reads never touch the database. Changes are collected during a frame and
// committed together by EndFrame (one transaction, only the keys that changed), so a crash loses at most
// one frame of changes. All calls come from the main loop.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Settings {
 public:
  // Opens (or creates) the store at dbPath. Never fails: a corrupt or unreadable database is logged, moved
  // aside to dbPath + ".corrupt-<timestamp>" and replaced by an empty store; if no database can be opened
  // at all, the store works in memory and tries to open and write again at later commits.
  static std::unique_ptr<Settings> Open(const std::string& dbPath);
  // A store that never touches the disk (tests, tools).
  static std::unique_ptr<Settings> InMemory();

  // Commits pending changes (shutdown) and closes the database.
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // True when the key holds a value of either kind.
  bool HasKey(std::string_view key) const;
  // The integer under key; def when the key is missing or holds a text.
  int GetInt(std::string_view key, int def = 0) const;
  // The text under key; def when the key is missing or holds an integer.
  std::string GetString(std::string_view key, std::string_view def = {}) const;
  // Sets the value (replacing a value of the other kind); written at the next commit, only if it differs.
  void SetInt(std::string_view key, int v);
  void SetString(std::string_view key, std::string_view v);
  // Removes the key; written at the next commit.
  void DeleteKey(std::string_view key);

  // "Write now": commits pending changes at once. A failed commit keeps them for the next attempt.
  void Save();
  // Called by the frame loop after the deferred destroys: commits this frame's changes in one
  // transaction, only if something changed. A locked or unwritable database is logged and retried next
  // frame; the changes stay pending meanwhile and every read sees them.
  void EndFrame();

  // Every key with its value as text (integers in decimal), sorted by key.
  std::vector<std::pair<std::string, std::string>> All() const;

  // Number of keys changed since the last successful commit.
  size_t PendingChanges() const { return dirty_.size(); }
  // True while the store is backed by an open database file (false in memory or after open failures).
  bool Persistent() const { return db_ != nullptr; }

 private:
  enum class Kind { Int = 0, Text = 1 };
  struct Value {
    Kind kind = Kind::Int;
    int ivalue = 0;
    std::string tvalue;
  };
  // Outcome of trying to open the database file.
  enum class OpenResult { Ok, Corrupt, Transient };

  explicit Settings(std::string path);
  bool OpenOrRecover(int busyTimeoutMs);
  OpenResult TryOpen(int busyTimeoutMs, std::string& error);
  void MoveAside();
  void CloseDb();
  void Commit();
  int WriteDirty(std::string& error);
  void MarkDirty(std::string_view key);

  std::string path_;  // empty for an in-memory store
  sqlite3* db_ = nullptr;
  // Prepared once per connection; keys and values are always bound, never spliced into SQL.
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  std::map<std::string, Value, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;  // keys changed or deleted since the last commit
  int failedCommits_ = 0;                      // consecutive failures, to keep the log readable
  int framesSinceOpenAttempt_ = 0;             // while not persistent: paces the reopen attempts
  bool openFailureLogged_ = false;             // one log line per outage, not one per attempt
};

}  // namespace eng
