#pragma once
// Stored settings: integers and texts by key, kept in an SQLite database (WAL journal, one row per key).
// Values are cached in memory; reads never touch the database. Changes are collected during a frame and
// committed by EndFrame (only the keys that changed), so a crash loses at most one frame of changes.
// Small values (integers, short texts such as the player record) commit together first; each bulky
// text (a Base64 image) commits in a transaction of its own, so a value that does not fit on a full disk
// never holds the others back. All calls come from the main loop.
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

// What a key holds.
enum class SettingKind { None, Int, Text };

class Settings {
 public:
  // Texts longer than this commit on their own, after the small values of the same commit.
  static constexpr size_t kBulkyBytes = 16 * 1024;

  // Opens (or creates) the store at dbPath. Never fails: a corrupt or unreadable database is logged, every
  // row that still reads is copied out (the keys that do not are logged), the file is moved aside to
  // dbPath + ".corrupt-<timestamp>" and a fresh store is written with the rows kept; if no database can be opened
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
  // The kind of value under key (None when the key is missing).
  SettingKind KindOf(std::string_view key) const;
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
  // Called by the frame loop after the deferred destroys: commits this frame's changes, only if something
  // changed. A value that cannot be written (locked database, full disk) is logged and stays pending; it
  // is retried at later frames, less often while it keeps failing, and never delays the other keys.
  // Every read sees pending values.
  void EndFrame();

  // Every key with its value as text (integers in decimal), sorted by key.
  std::vector<std::pair<std::string, std::string>> All() const;

  // Number of keys changed since the last successful commit.
  size_t PendingChanges() const { return dirty_.size(); }
  // The keys changed since their last successful commit, sorted (what a shutdown now would lose).
  std::vector<std::string> PendingKeys() const;
  // True while the store is backed by an open database file (false in memory or after open failures).
  bool Persistent() const { return db_ != nullptr; }

 private:
  enum class Kind { Int = 0, Text = 1 };
  struct Value {
    Kind kind = Kind::Int;
    int ivalue = 0;
    std::string tvalue;
  };
  using ValueMap = std::map<std::string, Value, std::less<>>;
  // Outcome of trying to open the database file.
  enum class OpenResult { Ok, Corrupt, Transient };
  // A pending key whose writes keep failing: when to try it again.
  struct Retry {
    int failures = 0;
    long long dueFrame = 0;
  };

  explicit Settings(std::string path);
  bool OpenOrRecover(int busyTimeoutMs);
  OpenResult TryOpen(int busyTimeoutMs, std::string& error);
  void SalvageRows();
  // Reads the key and value of a row selected as (key, kind, ivalue, tvalue); false for an unknown kind.
  static bool ReadRow(sqlite3_stmt* row, std::string& key, Value& value);
  void MoveAside();
  void CloseDb();
  // Writes pending keys; `force` (write now, shutdown) also tries keys that are waiting to be retried.
  void Commit(bool force);
  // Writes the keys in one transaction; an SQLite result code, error filled when it is not SQLITE_OK.
  int WriteKeys(const std::vector<std::string>& keys, std::string& error);
  void MarkDirty(std::string_view key);
  void NoteFailure(const std::string& key, const std::string& error);
  // The web page's store: committed small values are also kept in the page's local storage until the
  // browser's storage has them (engine/platform/web/browser_storage.h); opening reads them back.
  void ApplyBrowserJournal();
  void JournalCommitted(const std::string& key);

  std::string path_;  // empty for an in-memory store
  sqlite3* db_ = nullptr;
  // Prepared once per connection; keys and values are always bound, never spliced into SQL.
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  ValueMap values_;
  ValueMap salvaged_;                                // rows read out of a damaged file, until it is replaced
  std::set<std::string, std::less<>> dirty_;         // keys changed or deleted since the last commit
  std::map<std::string, Retry, std::less<>> retry_;  // pending keys whose last write failed
  long long frame_ = 0;                              // EndFrame calls, the clock of the retries
  int failedCommits_ = 0;                            // consecutive failures, to keep the log readable
  int framesSinceOpenAttempt_ = 0;                   // while not persistent: paces the reopen attempts
  bool openFailureLogged_ = false;                   // one log line per outage, not one per attempt
  bool recovering_ = false;                          // writing a fresh file after damage found while writing
  bool journal_ = false;                             // the web page's store (see ApplyBrowserJournal)
};

}  // namespace eng
