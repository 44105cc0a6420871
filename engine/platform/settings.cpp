#include "engine/platform/settings.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"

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
  return s;
}

std::unique_ptr<Settings> Settings::InMemory() { return std::unique_ptr<Settings>(new Settings(std::string())); }

Settings::~Settings() {
  Commit();
  if (!dirty_.empty())
    LogError(kTag, std::to_string(dirty_.size()) + " changed settings could not be written to " + path_ + " at shutdown");
  CloseDb();
}

bool Settings::OpenOrRecover(int busyTimeoutMs) {
  std::string error;
  OpenResult r = TryOpen(busyTimeoutMs, error);
  if (r == OpenResult::Corrupt) {
    LogError(kTag, "settings database " + path_ + " is unusable (" + error + "); moving it aside and starting empty");
    MoveAside();
    // Everything still in memory must reach the fresh file, not only this frame's changes.
    for (const auto& kv : values_) dirty_.insert(kv.first);
    r = TryOpen(busyTimeoutMs, error);
  }
  if (r != OpenResult::Ok) {
    if (!openFailureLogged_) LogError(kTag, "cannot open settings database " + path_ + ": " + error);
    openFailureLogged_ = true;
    return false;
  }
  openFailureLogged_ = false;
  return true;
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
    CloseDb();
    return IsCorruption(code) || (code & 0xff) == SQLITE_ERROR ? OpenResult::Corrupt : OpenResult::Transient;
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

  std::map<std::string, Value, std::less<>> loaded;
  if (hasTable) {
    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, kind, ivalue, tvalue FROM settings", -1, &select, nullptr);
    if (rc != SQLITE_OK) return fail(rc);  // a table of another shape: treated like a damaged file
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(select, 0)),
                      size_t(sqlite3_column_bytes(select, 0)));
      Value v;
      const int kind = sqlite3_column_int(select, 1);
      if (kind == int(Kind::Int)) {
        sqlite3_int64 i = sqlite3_column_int64(select, 2);
        v.kind = Kind::Int;
        v.ivalue = i < INT_MIN ? INT_MIN : i > INT_MAX ? INT_MAX : int(i);
      } else if (kind == int(Kind::Text)) {
        v.kind = Kind::Text;
        const unsigned char* t = sqlite3_column_text(select, 3);
        if (t) v.tvalue.assign(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(select, 3)));
      } else {
        LogWarn(kTag, "skipping setting \"" + key + "\" of unknown kind " + std::to_string(kind));
        continue;
      }
      loaded.emplace(std::move(key), std::move(v));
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
  for (int n = 1; std::filesystem::exists(target, ec); ++n) target = path_ + ".corrupt-" + stamp + "-" + std::to_string(n);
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
  for (const auto& [key, v] : values_)
    out.emplace_back(key, v.kind == Kind::Int ? std::to_string(v.ivalue) : v.tvalue);
  return out;
}

void Settings::Save() { Commit(); }

void Settings::EndFrame() {
  if (!path_.empty() && !db_ && dirty_.empty()) {
    // Nothing to write, but stored values should come back as soon as the database can be reached.
    if (++framesSinceOpenAttempt_ < kReopenEveryFrames) return;
    framesSinceOpenAttempt_ = 0;
    if (OpenOrRecover(0)) LogInfo(kTag, "settings database " + path_ + " is reachable again");
    return;
  }
  Commit();
}

int Settings::WriteDirty(std::string& error) {
  int rc = StepOnce(begin_);
  if (rc != SQLITE_OK) {
    error = Describe(db_, rc);
    return rc;
  }
  for (const std::string& key : dirty_) {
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

void Settings::Commit() {
  if (dirty_.empty()) return;
  if (path_.empty()) {  // in-memory store: the cache is the store
    dirty_.clear();
    return;
  }
  std::string error;
  int rc = SQLITE_CANTOPEN;
  if (!db_ && !OpenOrRecover(0)) {
    error = "database not open";
  } else {
    rc = WriteDirty(error);
    if (IsCorruption(rc)) {
      // Damaged while in use: keep the damaged file for inspection and write the whole cache afresh.
      LogError(kTag, "settings database " + path_ + " damaged while writing (" + error + ")");
      CloseDb();
      MoveAside();
      for (const auto& kv : values_) dirty_.insert(kv.first);
      rc = SQLITE_CANTOPEN;
      if (OpenOrRecover(0)) rc = WriteDirty(error);
    }
  }
  if (rc == SQLITE_OK) {
    if (failedCommits_ > 0)
      LogInfo(kTag, "settings written to " + path_ + " after " + std::to_string(failedCommits_) + " failed attempts");
    failedCommits_ = 0;
    dirty_.clear();
    return;
  }
  ++failedCommits_;
  if (failedCommits_ == 1 || failedCommits_ % kLogFailureEvery == 0)
    LogError(kTag, "cannot write " + std::to_string(dirty_.size()) + " changed settings to " + path_ + " (" + error +
                       "); keeping them and retrying next frame (attempt " + std::to_string(failedCommits_) + ")");
}

}  // namespace eng
