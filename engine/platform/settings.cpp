#include "engine/platform/settings.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#if defined(__EMSCRIPTEN__)
#include "engine/platform/web/browser_storage.h"
#endif

namespace eng {
namespace {

constexpr const char* kTag = "settings";
// Opening at start may wait a little for another connection (a checkpoint, a second instance); commits
// and reopen attempts during play never wait, so a locked database cannot stall a frame.
constexpr int kStartBusyTimeoutMs = 1000;
// While the store works in memory, an idle frame loop tries to reach the database this often.
constexpr int kReopenEveryFrames = 30;
// A commit that keeps failing is logged at the first failure and then once per this many attempts.
constexpr int kLogFailureEvery = 600;
// A key whose write failed is tried again after 1, 2, 4, ... frames, at most this many apart: a bulky
// value on a full disk is not rewritten every frame, and is back within seconds once there is room.
constexpr long long kMaxRetryFrames = 120;

bool IsCorruption(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Describe(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db) {
    const char* msg = sqlite3_errmsg(db);
    if (msg && text != msg) text += std::string(" (") + msg + ")";
  }
  return text;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

void Finalize(sqlite3_stmt*& stmt) {
  sqlite3_finalize(stmt);
  stmt = nullptr;
}

// Runs a prepared statement that returns no rows, then resets it for the next use.
int StepOnce(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

Settings::Settings(std::string path) : path_(std::move(path)) {}

std::unique_ptr<Settings> Settings::Open(const std::string& dbPath) {
  ENG_ASSERT(!dbPath.empty(), "Settings::Open needs a file path; use Settings::InMemory() for a store without one");
  std::unique_ptr<Settings> s(new Settings(dbPath));
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(dbPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!s->OpenOrRecover(kStartBusyTimeoutMs))
    LogError(kTag, "working in memory for now; will retry writing " + dbPath + " at later commits");
#if defined(__EMSCRIPTEN__)
  s->journal_ = dbPath.rfind(std::string(web::kStorageDir) + "/", 0) == 0;
  s->ApplyBrowserJournal();
#endif
  return s;
}

void Settings::ApplyBrowserJournal() {
#if defined(__EMSCRIPTEN__)
  if (!journal_) return;
  // Each entry was committed after the last write-out that reached the browser's storage, so it is newer
  // than what the file holds; an entry the file already has changes nothing.
  size_t applied = 0;
  for (const web::JournalEntry& e : web::JournalEntries()) {
    const bool had = dirty_.count(e.key) > 0;
    switch (e.kind) {
      case web::JournalEntry::Kind::Removed: DeleteKey(e.key); break;
      case web::JournalEntry::Kind::Int: SetInt(e.key, e.ivalue); break;
      case web::JournalEntry::Kind::Text: SetString(e.key, e.text); break;
    }
    applied += !had && dirty_.count(e.key) > 0;
  }
  if (applied > 0)
    LogWarn(kTag, std::to_string(applied) +
                      " setting(s) committed just before the page last went away came back from its local storage");
#endif
}

void Settings::JournalCommitted(const std::string& key) {
#if defined(__EMSCRIPTEN__)
  if (!journal_) return;
  auto it = values_.find(key);
  if (it == values_.end())
    web::JournalRemoved(key);
  else if (it->second.kind == Kind::Int)
    web::JournalInt(key, it->second.ivalue);
  else if (it->second.tvalue.size() <= kBulkyBytes)
    web::JournalText(key, it->second.tvalue);
  else
    web::JournalForget(key);
#else
  (void)key;
#endif
}

std::unique_ptr<Settings> Settings::InMemory() { return std::unique_ptr<Settings>(new Settings(std::string())); }

Settings::~Settings() {
  Commit(/*force=*/true);
  if (!dirty_.empty()) {
    std::string keys;
    for (const std::string& k : dirty_) keys += (keys.empty() ? "\"" : ", \"") + k + "\"";
    LogError(kTag, std::to_string(dirty_.size()) + " changed settings could not be written to " + path_ +
                       " at shutdown: " + keys);
  }
  CloseDb();
}

bool Settings::OpenOrRecover(int busyTimeoutMs) {
  std::string error;
  OpenResult r = TryOpen(busyTimeoutMs, error);
  const bool recovered = r == OpenResult::Corrupt;
  if (r == OpenResult::Corrupt) {
    LogError(kTag, "settings database " + path_ + " is unusable (" + error + "); moving it aside and starting afresh");
    MoveAside();
    // Rows read out of the damaged file join the cache (changes made since win); everything in memory
    // must reach the fresh file, not only this frame's changes.
    for (auto& kv : salvaged_)
      if (!dirty_.count(kv.first)) values_.insert_or_assign(kv.first, std::move(kv.second));
    salvaged_.clear();
    for (const auto& kv : values_) dirty_.insert(kv.first);
    r = TryOpen(busyTimeoutMs, error);
  }
  if (r != OpenResult::Ok) {
    if (!openFailureLogged_) LogError(kTag, "cannot open settings database " + path_ + ": " + error);
    openFailureLogged_ = true;
    return false;
  }
  openFailureLogged_ = false;
  // The damaged file is gone from its place: the kept rows are written now, not at the next frame, so a
  // crash before it cannot leave an empty store behind.
  if (recovered) Commit(/*force=*/true);
  return true;
}

bool Settings::ReadRow(sqlite3_stmt* row, std::string& key, Value& v) {
  key.assign(reinterpret_cast<const char*>(sqlite3_column_blob(row, 0)), size_t(sqlite3_column_bytes(row, 0)));
  const int kind = sqlite3_column_int(row, 1);
  if (kind == int(Kind::Int)) {
    sqlite3_int64 i = sqlite3_column_int64(row, 2);
    v.kind = Kind::Int;
    v.ivalue = i < INT_MIN ? INT_MIN : i > INT_MAX ? INT_MAX : int(i);
    return true;
  }
  if (kind == int(Kind::Text)) {
    v.kind = Kind::Text;
    const unsigned char* t = sqlite3_column_text(row, 3);
    if (t) v.tvalue.assign(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(row, 3)));
    return true;
  }
  LogWarn(kTag, "skipping setting \"" + key + "\" of unknown kind " + std::to_string(kind));
  return false;
}

void Settings::SalvageRows() {
  // Damage is usually confined to a few pages (often the overflow pages of one bulky value), so the rows
  // are found through the table and through the key index, each of which may still read where the other
  // does not, and then read one at a time: a row that fails costs only itself.
  salvaged_.clear();
  if (!db_) return;
  std::map<sqlite3_int64, std::string> rows;  // rowid -> key, "" while unknown
  const char* finders[] = {"SELECT rowid, NULL FROM settings NOT INDEXED",
                           "SELECT rowid, key FROM settings INDEXED BY sqlite_autoindex_settings_1"};
  for (const char* sql : finders) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &q, nullptr) == SQLITE_OK) {
      while (sqlite3_step(q) == SQLITE_ROW) {
        std::string& key = rows[sqlite3_column_int64(q, 0)];
        if (sqlite3_column_type(q, 1) != SQLITE_NULL)
          key.assign(reinterpret_cast<const char*>(sqlite3_column_blob(q, 1)), size_t(sqlite3_column_bytes(q, 1)));
      }
    }
    sqlite3_finalize(q);
  }
  if (rows.empty()) return;
  sqlite3_stmt* read = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, ivalue, tvalue FROM settings WHERE rowid = ?1", -1, &read, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(read);
    LogError(kTag, "no setting could be read out of the damaged database " + path_);
    return;
  }
  std::string lost;
  int lostCount = 0;
  for (const auto& [rowid, indexKey] : rows) {
    sqlite3_bind_int64(read, 1, rowid);
    std::string key;
    Value v;
    const int rc = sqlite3_step(read);
    if (rc == SQLITE_ROW) {
      if (ReadRow(read, key, v)) salvaged_.insert_or_assign(std::move(key), std::move(v));
    } else if (rc != SQLITE_DONE) {
      ++lostCount;
      lost += (lost.empty() ? "" : ", ") + (indexKey.empty() ? "row " + std::to_string(rowid) : "\"" + indexKey + "\"");
    }
    sqlite3_reset(read);
  }
  sqlite3_finalize(read);
  if (lostCount > 0)
    LogError(kTag, "lost " + std::to_string(lostCount) + " setting(s) that no longer read in " + path_ + ": " + lost);
  LogWarn(kTag, "kept " + std::to_string(salvaged_.size()) + " setting(s) that still read in the damaged database");
}

Settings::OpenResult Settings::TryOpen(int busyTimeoutMs, std::string& error) {
  CloseDb();
  std::error_code ec;
  const bool existed = std::filesystem::exists(path_, ec);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = Describe(db, rc);
    sqlite3_close(db);
    // A file that exists but cannot be opened at all (unreadable, not a regular file) is moved aside.
    return existed && (rc & 0xff) == SQLITE_CANTOPEN ? OpenResult::Corrupt : OpenResult::Transient;
  }
  db_ = db;
  sqlite3_busy_timeout(db_, busyTimeoutMs);

  auto fail = [&](int code) {
    error = Describe(db_, code);
    const bool corrupt = IsCorruption(code) || (code & 0xff) == SQLITE_ERROR;
    if (corrupt) SalvageRows();
    CloseDb();
    return corrupt ? OpenResult::Corrupt : OpenResult::Transient;
  };

  // Everything is checked before anything is written, so a file that gets moved aside is moved as found.
  // The first read of the file happens here: garbage bytes show up as SQLITE_NOTADB. quick_check also
  // visits the pages that the row scan below skips (the key index), so damage is found now, while moving
  // the file aside loses nothing, not at the first write.
  {
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return fail(rc);
    if (verdict != "ok") {
      error = "integrity check: " + verdict;
      SalvageRows();
      CloseDb();
      return OpenResult::Corrupt;
    }
  }

  bool hasTable = false;
  {
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'", -1, &q,
                            nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(q);
    hasTable = rc == SQLITE_ROW;
    sqlite3_finalize(q);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
  }

  ValueMap loaded;
  if (hasTable) {
    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, kind, ivalue, tvalue FROM settings", -1, &select, nullptr);
    if (rc != SQLITE_OK) return fail(rc);  // a table of another shape: treated like a damaged file
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      std::string key;
      Value v;
      if (ReadRow(select, key, v)) loaded.emplace(std::move(key), std::move(v));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return fail(rc);
  }

  rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (IsCorruption(rc) || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return fail(rc);
    LogWarn(kTag, "cannot switch " + path_ + " to WAL journal: " + Describe(db_, rc));
  }
  // WAL with NORMAL sync: a commit survives a crash of the program without an fsync per frame.
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (!hasTable) {
    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                      "ivalue INTEGER, tvalue TEXT)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // The new table's pages move from the journal into the database now, while there is room: on a disk
    // that fills up later, a checkpoint then only rewrites pages in place (see Commit).
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }

  const char* sql[] = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK",
                       "INSERT OR REPLACE INTO settings(key, kind, ivalue, tvalue) VALUES(?1, ?2, ?3, ?4)",
                       "DELETE FROM settings WHERE key = ?1"};
  sqlite3_stmt** stmts[] = {&begin_, &commit_, &rollback_, &upsert_, &delete_};
  for (int i = 0; i < 5; ++i) {
    rc = sqlite3_prepare_v3(db_, sql[i], -1, SQLITE_PREPARE_PERSISTENT, stmts[i], nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  sqlite3_busy_timeout(db_, 0);

  // Changes made while the store worked in memory win over what the file holds.
  for (auto& kv : loaded)
    if (!dirty_.count(kv.first)) values_.insert_or_assign(kv.first, std::move(kv.second));
  return OpenResult::Ok;
}

void Settings::MoveAside() {
  const std::string stamp = Timestamp();
  std::string target = path_ + ".corrupt-" + stamp;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(target, ec); ++n)
    target = path_ + ".corrupt-" + stamp + "-" + std::to_string(n);
  // The journal files belong to the damaged database and must not be replayed into the fresh one.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = path_ + suffix;
    if (!std::filesystem::exists(from, ec)) continue;
    std::filesystem::rename(from, target + suffix, ec);
    if (ec)
      LogError(kTag, "cannot move " + from + " aside: " + ec.message());
    else
      LogWarn(kTag, "moved " + from + " to " + target + suffix);
  }
}

void Settings::CloseDb() {
  if (!db_) return;
  for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &delete_}) Finalize(*s);
  sqlite3_close(db_);
  db_ = nullptr;
}

bool Settings::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

SettingKind Settings::KindOf(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return SettingKind::None;
  return it->second.kind == Kind::Int ? SettingKind::Int : SettingKind::Text;
}

std::vector<std::string> Settings::PendingKeys() const { return {dirty_.begin(), dirty_.end()}; }

int Settings::GetInt(std::string_view key, int def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == Kind::Int ? it->second.ivalue : def;
}

std::string Settings::GetString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == Kind::Text ? it->second.tvalue : std::string(def);
}

void Settings::MarkDirty(std::string_view key) {
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void Settings::SetInt(std::string_view key, int v) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), Value{Kind::Int, v, {}});
  } else {
    if (it->second.kind == Kind::Int && it->second.ivalue == v) return;
    it->second = Value{Kind::Int, v, {}};
  }
  MarkDirty(key);
}

void Settings::SetString(std::string_view key, std::string_view v) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), Value{Kind::Text, 0, std::string(v)});
  } else {
    // An unchanged text (a PNG saved again) is not written again.
    if (it->second.kind == Kind::Text && it->second.tvalue == v) return;
    it->second.kind = Kind::Text;
    it->second.ivalue = 0;
    it->second.tvalue.assign(v);
  }
  MarkDirty(key);
}

void Settings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  MarkDirty(key);
}

std::vector<std::pair<std::string, std::string>> Settings::All() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(values_.size());
  for (const auto& [key, v] : values_) out.emplace_back(key, v.kind == Kind::Int ? std::to_string(v.ivalue) : v.tvalue);
  return out;
}

void Settings::Save() { Commit(/*force=*/true); }

void Settings::EndFrame() {
  ++frame_;
  if (!path_.empty() && !db_ && dirty_.empty()) {
    // Nothing to write, but stored values should come back as soon as the database can be reached.
    if (++framesSinceOpenAttempt_ < kReopenEveryFrames) return;
    framesSinceOpenAttempt_ = 0;
    if (OpenOrRecover(0)) LogInfo(kTag, "settings database " + path_ + " is reachable again");
    return;
  }
  Commit(/*force=*/false);
}

int Settings::WriteKeys(const std::vector<std::string>& keys, std::string& error) {
  int rc = StepOnce(begin_);
  if (rc != SQLITE_OK) {
    error = Describe(db_, rc);
    return rc;
  }
  for (const std::string& key : keys) {
    auto it = values_.find(key);
    sqlite3_stmt* stmt = it == values_.end() ? delete_ : upsert_;
    // Bound without copies: the key and the cached value outlive the statement's step.
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (it != values_.end()) {
      const Value& v = it->second;
      sqlite3_bind_int(stmt, 2, int(v.kind));
      if (v.kind == Kind::Int) {
        sqlite3_bind_int(stmt, 3, v.ivalue);
        sqlite3_bind_null(stmt, 4);
      } else {
        sqlite3_bind_null(stmt, 3);
        sqlite3_bind_text64(stmt, 4, v.tvalue.data(), v.tvalue.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
    }
    rc = StepOnce(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_OK) break;
  }
  if (rc == SQLITE_OK) rc = StepOnce(commit_);
  if (rc != SQLITE_OK) {
    error = Describe(db_, rc);
    if (!sqlite3_get_autocommit(db_)) StepOnce(rollback_);
  }
  return rc;
}

void Settings::NoteFailure(const std::string& key, const std::string& error) {
  Retry& r = retry_[key];
  ++r.failures;
  r.dueFrame = frame_ + std::min(kMaxRetryFrames, 1LL << std::min(r.failures - 1, 20));
  if (r.failures == 1 || r.failures % kLogFailureEvery == 0) {
    auto it = values_.find(key);
    const size_t bytes = it == values_.end()             ? 0
                         : it->second.kind == Kind::Text ? it->second.tvalue.size()
                                                         : sizeof(int);
    LogError(kTag, "cannot write setting \"" + key + "\" (" + std::to_string(bytes) + " bytes) to " + path_ + " (" +
                       error + "); keeping it and retrying (attempt " + std::to_string(r.failures) + ")");
  }
}

void Settings::Commit(bool force) {
  if (dirty_.empty()) return;
  if (path_.empty()) {  // in-memory store: the cache is the store
    dirty_.clear();
    return;
  }
  // The whole database out of reach (not open, locked by another connection): nothing is tried per key,
  // everything stays pending, and the log gets one line per outage rather than one per frame.
  auto unreachable = [&](const std::string& error) {
    ++failedCommits_;
    if (failedCommits_ == 1 || failedCommits_ % kLogFailureEvery == 0)
      LogError(kTag, "cannot write " + std::to_string(dirty_.size()) + " changed settings to " + path_ + " (" + error +
                         "); keeping them and retrying next frame (attempt " + std::to_string(failedCommits_) + ")");
  };
  if (!db_ && !OpenOrRecover(0)) return unreachable("database not open");
  // Small values first, together; then each bulky text alone. Keys waiting for a retry sit this one out
  // unless the caller asked to write everything now.
  std::vector<std::string> small;
  std::vector<std::string> bulky;
  for (const std::string& key : dirty_) {
    auto r = retry_.find(key);
    if (!force && r != retry_.end() && r->second.dueFrame > frame_) continue;
    auto it = values_.find(key);
    const bool isBulky = it != values_.end() && it->second.kind == Kind::Text && it->second.tvalue.size() > kBulkyBytes;
    (isBulky ? bulky : small).push_back(key);
  }
  std::vector<std::vector<std::string>> batches;
  if (!small.empty()) batches.push_back(std::move(small));
  for (std::string& key : bulky) batches.push_back({std::move(key)});

  bool checkpointed = false;
  for (size_t b = 0; b < batches.size(); ++b) {
    // Moved out: a failed batch appends its keys as batches of one, which may reallocate the list.
    const std::vector<std::string> keys = std::move(batches[b]);
    std::string error;
    int rc = WriteKeys(keys, error);
    if ((rc & 0xff) == SQLITE_FULL && !checkpointed) {
      // The journal only grows until a checkpoint lets it start over; on a full disk it cannot grow, so
      // its pages are copied into the database and the journal's own space is written again from the
      // start (changed rows are rewritten in place, so the database itself needs no room).
      checkpointed = true;
      if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) == SQLITE_OK)
        rc = WriteKeys(keys, error);
    }
    if (IsCorruption(rc) && !recovering_) {
      // Damaged while in use: keep the damaged file for inspection and write the whole cache afresh.
      LogError(kTag, "settings database " + path_ + " damaged while writing (" + error + ")");
      CloseDb();
      MoveAside();
      for (const auto& kv : values_) dirty_.insert(kv.first);
      retry_.clear();
      if (OpenOrRecover(0)) {
        recovering_ = true;
        Commit(/*force=*/true);
        recovering_ = false;
      }
      return;
    }
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return unreachable(error);
    if (rc == SQLITE_OK) {
      if (failedCommits_ > 0) {
        LogInfo(kTag, "settings database " + path_ + " writable again after " + std::to_string(failedCommits_) +
                          " failed attempts");
        failedCommits_ = 0;
      }
      for (const std::string& key : keys) {
        JournalCommitted(key);
        dirty_.erase(key);
        if (auto r = retry_.find(key); r != retry_.end()) {
          LogInfo(kTag, "setting \"" + key + "\" written to " + path_ + " after " + std::to_string(r->second.failures) +
                            " failed attempts");
          retry_.erase(r);
        }
      }
    } else if (keys.size() > 1) {
      // One value that cannot be written (no room for it, an I/O error) must not hold back the rest:
      // each is tried on its own.
      for (const std::string& key : keys) batches.push_back({key});
    } else {
      NoteFailure(keys[0], error);
    }
  }
}

}  // namespace eng
