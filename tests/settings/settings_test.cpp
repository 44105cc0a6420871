/*
 * Checks that the SQLite-backed settings store keeps its values across restarts and through
 * locked, unreachable, damaged or full storage. Tests typically change values, call EndFrame to
 * commit them, destroy the store and open the same path again, so the second store can only know
 * what reached the file. Raw SQLite connections and direct file writes play the part of other
 * processes and failing disks. Log lines collected by the fixture show what was reported and how
 * often. A store must be destroyed before the reopening that is meant to prove persistence,
 * because its destructor also commits.
 */
#include "engine/platform/settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "support/disk_quota.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder and records every log line, so tests can check what was reported.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on side by side apart, and the test name separates the
    // tests within one process.
    dir_ = fs::temp_directory_path() / ("settings_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have died before TearDown, and its leftover database
    // would be loaded as stored values.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "settings.db").string();
    // The sink captures this fixture by pointer, so TearDown has to replace it before the fixture
    // is destroyed.
    eng::SetLogSink([this](eng::LogLevel level, const char* tag, const std::string& m) {
      // Lines below Warn are dropped, so an empty logs_ means no warning or error, not silence.
      if (level >= eng::LogLevel::Warn) logs_.push_back(std::string(tag) + ": " + m);
    });
  }
  void TearDown() override {
    eng::SetLogSink({});
    fs::remove_all(dir_);
  }

  // Counts lines of level Warn and above. A line that holds the text twice still counts once.
  int ErrorLinesContaining(const std::string& part) const {
    int n = 0;
    for (const auto& l : logs_) n += l.find(part) != std::string::npos;
    return n;
  }

  // Files in the test folder whose names start with prefix.
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    // The search is not recursive and the order of the result is unspecified, so callers should
    // check the size before they index it.
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }

  fs::path dir_;
  std::string path_;
  std::vector<std::string> logs_;
};

// A second connection to the same file, as another process would hold it.
class OtherConnection {
 public:
  // Opening creates the database when the path does not exist yet, which is how the bad-file test
  // builds its files.
  explicit OtherConnection(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  // Closing rolls back a transaction still open and releases the connection's locks, so the end of
  // the object's scope matters in the locking tests.
  ~OtherConnection() { sqlite3_close(db_); }
  // Returns the SQLite result code. Several statements may be passed in one string; the first that
  // fails ends the run.
  int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  // Changes whenever another connection commits to the file.
  long long DataVersion() {
    // The number means something only when compared with an earlier one from the same connection,
    // so a test must keep one object for both readings.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &s, nullptr);
    sqlite3_step(s);
    long long v = sqlite3_column_int64(s, 0);
    // Finalizing ends the read, so this connection holds no lock that could stop the store from
    // writing.
    sqlite3_finalize(s);
    return v;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

TEST_F(SettingsTest, ValuesSurviveARestart) {
  const std::string big(200000, 'x');
  {
    auto s = eng::Settings::Open(path_);
    EXPECT_TRUE(s->Persistent());
    s->SetInt("Rated", 1);
    s->SetInt("negative", -42);
    s->SetString("user_data", R"({"money":10})");
    s->SetString("big", big);
    s->SetString("gone", "soon");
    // Commits "gone" first, so the deletion below has to remove a stored row and not just cancel a
    // pending change.
    s->EndFrame();
    s->DeleteKey("gone");
    s->SetString("empty", "");
    s->EndFrame();
    s->SetInt("Rated", 2);  // no EndFrame: the destructor commits at shutdown
  }
  auto s = eng::Settings::Open(path_);
  EXPECT_EQ(s->GetInt("Rated"), 2);
  EXPECT_EQ(s->GetInt("negative"), -42);
  EXPECT_EQ(s->GetString("user_data"), R"({"money":10})");
  EXPECT_EQ(s->GetString("big"), big);
  EXPECT_FALSE(s->HasKey("gone"));
  EXPECT_TRUE(s->HasKey("empty"));
  // A stored empty string is a value of its own: the default must not replace it.
  EXPECT_EQ(s->GetString("empty", "def"), "");
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(logs_.empty()) << logs_.front();
}

TEST_F(SettingsTest, KeysWithQuotesAndSqlAreStoredAsPlainText) {
  const std::vector<std::string> keys = {"it's", "\"; DROP TABLE settings; --", "a b\nc", "ключ", ""};
  {
    auto s = eng::Settings::Open(path_);
    // Each key gets a different number, so keys that were cut or merged would show up as wrong
    // values as well as in the count below.
    for (size_t i = 0; i < keys.size(); ++i) s->SetInt(keys[i], int(i) + 1);
    s->EndFrame();
  }
  auto s = eng::Settings::Open(path_);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(s->GetInt(keys[i]), int(i) + 1) << keys[i];
  EXPECT_EQ(s->All().size(), keys.size());
}

TEST_F(SettingsTest, NothingIsWrittenWhenNothingChanged) {
  auto s = eng::Settings::Open(path_);
  s->SetInt("n", 5);
  s->SetString("t", std::string(100000, 'p'));
  s->EndFrame();
  OtherConnection other(path_);
  // Read after the first commit, so the baseline already includes it and only later writes can
  // change the number.
  const long long before = other.DataVersion();

  s->EndFrame();                                // no change at all
  s->SetInt("n", 5);                            // same integer
  s->SetString("t", std::string(100000, 'p'));  // same large text
  s->DeleteKey("missing");                      // nothing to delete
  EXPECT_EQ(s->PendingChanges(), 0u);
  s->EndFrame();
  s->Save();
  EXPECT_EQ(other.DataVersion(), before);

  s->SetInt("n", 6);
  EXPECT_EQ(s->PendingChanges(), 1u);
  s->EndFrame();
  EXPECT_NE(other.DataVersion(), before);
  EXPECT_EQ(s->PendingChanges(), 0u);
}

TEST_F(SettingsTest, WrongKindReturnsTheDefault) {
  auto s = eng::Settings::InMemory();
  s->SetString("text", "12");
  s->SetInt("number", 7);
  // Text that looks like a number is not converted: "12" read as an integer gives the default, -1.
  EXPECT_EQ(s->GetInt("text", -1), -1);
  EXPECT_EQ(s->GetString("number", "def"), "def");
  EXPECT_EQ(s->GetInt("missing", 3), 3);
  EXPECT_EQ(s->GetString("missing", "d"), "d");
  EXPECT_TRUE(s->HasKey("text"));
  s->SetInt("text", 9);  // a new kind replaces the old value
  EXPECT_EQ(s->GetInt("text"), 9);
  EXPECT_EQ(s->GetString("text", "def"), "def");
}

TEST_F(SettingsTest, KindChangeSurvivesARestart) {
  {
    auto s = eng::Settings::Open(path_);
    s->SetString("k", "text");
    // Puts the text row in the file before the kind changes, so the integer has to replace a
    // stored row and its old text must not come back.
    s->EndFrame();
    s->SetInt("k", 4);
    s->EndFrame();
  }
  auto s = eng::Settings::Open(path_);
  EXPECT_EQ(s->GetInt("k", -1), 4);
  EXPECT_EQ(s->GetString("k", "def"), "def");
}

TEST_F(SettingsTest, AllListsEveryKeySortedWithIntegersAsText) {
  auto s = eng::Settings::InMemory();
  // Added in the order b, a, c, so a list in insertion order would fail the comparison.
  s->SetString("b", "two");
  s->SetInt("a", -1);
  s->SetInt("c", 3);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(s->All(), (std::vector<P>{{"a", "-1"}, {"b", "two"}, {"c", "3"}}));
}

// Each case is a file that is not a usable settings database.
struct BadFile {
  const char* name;
  std::string bytes;  // written as the database file; empty: made by sql below
  // Decides how the file is made: when it is null, bytes is written as it stands, otherwise bytes
  // is ignored and these statements build a database.
  const char* sql;
  bool truncate = false;  // cut the file made by sql to half its size
};

TEST_F(SettingsTest, UnusableFileIsMovedAsideAndTheStoreStartsEmpty) {
  // The cases fail at different depths: no SQLite header, the right 16-byte header followed by
  // junk, a valid database whose table has other columns, and the right table cut in half. The
  // header string is built with an explicit length because it contains a zero byte.
  const std::vector<BadFile> cases = {
      {"garbage", std::string(4096, '\x5a') + "not a database", nullptr},
      {"header only", std::string("SQLite format 3\0", 16) + std::string(2000, '\xff'), nullptr},
      {"other shape", "", "CREATE TABLE settings(name TEXT, data BLOB); INSERT INTO settings VALUES('a', x'00');"},
      {"cut short", "",
       "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, tvalue TEXT);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
       "INSERT INTO settings SELECT 'key' || i, 1, NULL, printf('%.*c', 1000, 'v') FROM n;",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each case clears the folder and the log itself;
    // otherwise files moved aside earlier would be counted again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    logs_.clear();
    if (c.sql) {
      // The connection closes at the end of this block, before the file is cut and read as raw
      // bytes.
      OtherConnection maker(path_);
      ASSERT_EQ(maker.Exec(c.sql), SQLITE_OK);
    }
    if (c.truncate) {
      fs::resize_file(path_, fs::file_size(path_) / 2);
    } else if (!c.sql) {
      WriteFile(path_, c.bytes);
    }
    // Taken before the store opens the path, since opening is what moves the file away.
    const std::string original = ReadFile(path_);
    {
      auto s = eng::Settings::Open(path_);
      EXPECT_TRUE(s->Persistent());
      EXPECT_TRUE(s->All().empty());
      s->SetInt("after", 1);
      s->EndFrame();
    }
    EXPECT_GE(ErrorLinesContaining("moving it aside"), 1);
    auto aside = FilesStartingWith("settings.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // Comparing inside EXPECT_TRUE makes a mismatch print the message and not the bytes of both
    // files.
    EXPECT_TRUE(ReadFile(aside[0]) == original) << "the file moved aside differs from the original";
    auto s = eng::Settings::Open(path_);
    EXPECT_EQ(s->GetInt("after"), 1);
  }
}

TEST_F(SettingsTest, LockedDatabaseKeepsChangesAndRetriesEachFrame) {
  auto s = eng::Settings::Open(path_);
  s->SetInt("before", 1);
  s->EndFrame();
  {
    OtherConnection other(path_);
    // Readers are still let in under this lock; only other writers are refused.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock
    s->SetInt("coins", 10);
    s->SetString("user_data", "{}");
    for (int frame = 0; frame < 5; ++frame) s->EndFrame();
    EXPECT_EQ(s->PendingChanges(), 2u);
    EXPECT_EQ(s->GetInt("coins"), 10);                                // reads see the pending value
    EXPECT_EQ(ErrorLinesContaining("keeping them and retrying"), 1);  // one line, not one per frame
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
  }
  s->EndFrame();
  // Checked before the store is destroyed, which proves that EndFrame wrote the changes and not
  // the destructor.
  EXPECT_EQ(s->PendingChanges(), 0u);
  s.reset();
  auto reopened = eng::Settings::Open(path_);
  EXPECT_EQ(reopened->GetInt("coins"), 10);
  EXPECT_EQ(reopened->GetString("user_data"), "{}");
  EXPECT_EQ(reopened->GetInt("before"), 1);
}

TEST_F(SettingsTest, DatabaseLockedAtStartIsReadOnceReachableAndMemoryChangesWin) {
  {
    auto s = eng::Settings::Open(path_);
    s->SetInt("stored", 1);
    s->SetInt("overwritten", 1);
    s->EndFrame();
  }
  // Declared outside the block because the store has to outlive the connection that locks it out.
  std::unique_ptr<eng::Settings> s;
  {
    OtherConnection other(path_);
    // Exclusive locking keeps every other connection out, readers included.
    ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET ivalue=1;"), SQLITE_OK);
    s = eng::Settings::Open(path_);
    EXPECT_FALSE(s->Persistent());
    s->SetInt("overwritten", 2);
    s->EndFrame();
    // Only "overwritten" is pending: the store has not been able to read "stored" yet.
    EXPECT_EQ(s->PendingChanges(), 1u);
    // In exclusive locking mode a commit keeps the lock. It goes when the connection closes at the
    // end of the block, so the EndFrame that reconnects must come after it.
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  }
  s->EndFrame();
  EXPECT_TRUE(s->Persistent());
  EXPECT_EQ(s->GetInt("stored"), 1);       // the file's values come back
  EXPECT_EQ(s->GetInt("overwritten"), 2);  // the change made meanwhile is kept
  s.reset();
  auto reopened = eng::Settings::Open(path_);
  EXPECT_EQ(reopened->GetInt("overwritten"), 2);
  EXPECT_EQ(reopened->GetInt("stored"), 1);
}

TEST_F(SettingsTest, UnreachableFolderWorksInMemoryAndWritesOnceItExists) {
  // A regular file takes the folder's name, so neither the folder nor a database inside it can be
  // created.
  const fs::path blocker = dir_ / "sub";
  WriteFile(blocker, "a file where the folder should be");
  const std::string path = (blocker / "settings.db").string();
  auto s = eng::Settings::Open(path);
  EXPECT_FALSE(s->Persistent());
  s->SetInt("coins", 3);
  s->EndFrame();
  s->EndFrame();
  EXPECT_EQ(s->GetInt("coins"), 3);
  EXPECT_EQ(s->PendingChanges(), 1u);
  EXPECT_GE(ErrorLinesContaining("working in memory"), 1);

  // The file has to go first, as a folder cannot be created while its name is taken.
  fs::remove(blocker);
  fs::create_directories(blocker);
  s->EndFrame();
  EXPECT_TRUE(s->Persistent());
  EXPECT_EQ(s->PendingChanges(), 0u);
  s.reset();
  EXPECT_EQ(eng::Settings::Open(path)->GetInt("coins"), 3);
}

// The text stored under key in the file, read through a connection of its own ("" when absent).
std::string StoredText(const std::string& path, const char* key) {
  // Also returns "" when the file cannot be opened, the query fails or the value is NULL. The
  // handle is closed even after a failed open, which SQLite requires.
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT tvalue FROM settings WHERE key = ?1", -1, &q, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(q) == SQLITE_ROW && sqlite3_column_text(q, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return out;
}

// Text that does not compress away, like the Base64 of a painted image.
std::string Noise(size_t n, unsigned seed) {
  // The same length and seed give the same text, so tests can compare it after a restart. Unsigned
  // overflow wraps by definition, and the letter comes from the top byte because the low bits of
  // such a generator repeat quickly. Seed 7 becomes 1025555898, whose top byte is 61; 61 % 26 is
  // 9, so the first letter is J.
  std::string s(n, ' ');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = char('A' + (seed >> 24) % 26);
  }
  return s;
}

TEST_F(SettingsTest, OnAFullDiskTheSmallValuesAreWrittenAndTheBulkyOneWaitsWithoutBlockingThem) {
  // Declared before the stores, so it is destroyed after them and still applies during their final
  // commits.
  DiskQuota disk(1 << 30);
  {
    // Creates the table and the small rows while there is room, so that under the limit they are
    // only updated.
    auto first = eng::Settings::Open(path_);
    first->SetString("user_data", R"({"money":0})");
    first->SetInt("Rated", 0);
  }
  auto s = eng::Settings::Open(path_);
  // Leaves 40960 bytes free, a quarter of the 163840 the image needs.
  disk.SetLimit(disk.Used() + 40 * 1024);  // room for small rows, not for a 160 KB image

  const std::string image = Noise(160 * 1024, 7);
  s->SetString("tempTexture1", image);
  for (int coin = 1; coin <= 100; ++coin) {
    s->SetString("user_data", "{\"money\":" + std::to_string(10 * coin) + "}");
    if (coin == 3) s->SetInt("Rated", 1);
    s->EndFrame();
    // Read through another connection straight after EndFrame, so the small value must be in the
    // file within the same frame, although the image has been pending since before the first one.
    ASSERT_EQ(StoredText(path_, "user_data"), "{\"money\":" + std::to_string(10 * coin) + "}") << "coin " << coin;
  }
  EXPECT_EQ(s->PendingKeys(), std::vector<std::string>{"tempTexture1"});
  EXPECT_EQ(s->GetString("tempTexture1"), image) << "reads see the pending value";
  EXPECT_EQ(ErrorLinesContaining("\"tempTexture1\""), 1) << "one line, not one per frame";
  // Tried every frame, the image alone would be refused 100 times or more.
  EXPECT_LT(disk.Refusals(), 50) << "the image is retried less often while it keeps failing, not every frame";

  // Room again: the image goes in within a couple of seconds of frames, everything survives a restart.
  disk.SetLimit(1 << 30);
  for (int frame = 0; frame < 130 && s->PendingChanges() > 0; ++frame) s->EndFrame();
  EXPECT_EQ(s->PendingChanges(), 0u);
  s.reset();
  auto reopened = eng::Settings::Open(path_);
  EXPECT_EQ(reopened->GetString("user_data"), R"({"money":1000})");
  EXPECT_EQ(reopened->GetInt("Rated"), 1);
  EXPECT_EQ(reopened->GetString("tempTexture1"), image);
}

TEST_F(SettingsTest, ADiskWithNoRoomAtAllKeepsEveryChangePendingAndSaysWhichAtShutdown) {
  DiskQuota disk(1 << 30);
  // The temporary store is destroyed at the end of this statement, and that commits the row.
  eng::Settings::Open(path_)->SetInt("Rated", 0);
  auto s = eng::Settings::Open(path_);
  disk.SetLimit(disk.Used());  // not a byte more than the database file: not even a journal fits
  s->SetString("user_data", R"({"money":10})");
  s->SetString("tempTexture", Noise(50 * 1024, 3));
  for (int frame = 0; frame < 10; ++frame) s->EndFrame();
  s->Save();
  // The names come back sorted, not in the order they were set.
  EXPECT_EQ(s->PendingKeys(), (std::vector<std::string>{"tempTexture", "user_data"}));
  // Destroying the store makes it report what is still unwritten, and the log must hold one such
  // line for both keys together.
  s.reset();
  EXPECT_EQ(ErrorLinesContaining("could not be written"), 1);
}

// Writes a store with small rows and one bulky value, closes it, then overwrites one page in the middle
// of the bulky value's overflow chain, as a failing sector would.
void MakeStoreWithADamagedBulkyValue(const std::string& path) {
  {
    auto s = eng::Settings::Open(path);
    s->SetString("user_data", R"({"money":500,"ownedStickers":[1,2]})");
    s->SetInt("Rated", 1);
    s->SetInt("AcceptedTerms", 1);
    s->SetString("LogEvent", "D1");
    s->EndFrame();
    s->SetString("tempTexture1", Noise(120 * 1024, 11));  // its overflow pages come last in the file
    s->EndFrame();
  }
  const auto size = fs::file_size(path);
  // A fatal check leaves only this helper, not the test that called it. It makes sure the file is
  // large enough for the seek below to land inside the bulky value.
  ASSERT_GT(size, 100u * 1024);
  // Opening for both reading and writing keeps the existing content; an output-only stream would
  // empty the file.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // The integer division lines the write up with a 4096-byte page, the eighth from the end. In a
  // file of 34 pages that is (34 - 8) * 4096, or byte 106496.
  f.seekp(std::streamoff((size / 4096 - 8) * 4096));
  const std::string garbage(4096, '\xff');
  f.write(garbage.data(), std::streamsize(garbage.size()));
}

TEST_F(SettingsTest, ADamagedStoreKeepsEveryRowThatStillReadsAndNamesTheLostOnes) {
  MakeStoreWithADamagedBulkyValue(path_);
  {
    auto s = eng::Settings::Open(path_);
    EXPECT_TRUE(s->Persistent());
    EXPECT_EQ(s->GetString("user_data"), R"({"money":500,"ownedStickers":[1,2]})");
    EXPECT_EQ(s->GetInt("Rated"), 1);
    EXPECT_EQ(s->GetInt("AcceptedTerms"), 1);
    EXPECT_EQ(s->GetString("LogEvent"), "D1");
    // One broken page in the chain loses the whole value, so the key must be absent and not
    // present with partial text.
    EXPECT_FALSE(s->HasKey("tempTexture1"));
    EXPECT_EQ(s->PendingChanges(), 0u) << "the kept rows are written to the fresh store at once";
  }
  EXPECT_GE(ErrorLinesContaining("moving it aside"), 1);
  EXPECT_EQ(ErrorLinesContaining("lost 1 setting(s)"), 1);
  EXPECT_EQ(ErrorLinesContaining("\"tempTexture1\""), 1);
  EXPECT_EQ(FilesStartingWith("settings.db.corrupt-").size(), 1u);
  // The fresh store is sound and holds the kept rows.
  logs_.clear();
  // The earlier messages were cleared, so an empty log here shows that the second start found
  // nothing more to repair or report.
  auto s = eng::Settings::Open(path_);
  EXPECT_EQ(s->GetInt("Rated"), 1);
  EXPECT_EQ(s->GetString("user_data"), R"({"money":500,"ownedStickers":[1,2]})");
  EXPECT_TRUE(logs_.empty()) << logs_.front();
}

}  // namespace
