// Whole-file reads and writes: only regular files are read, within a size limit and without ever
// blocking; a write goes through a file of its own and never removes or replaces what it did not make.
#include "engine/platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "engine/core/log.h"
#include "engine/platform/deploy_settings.h"
#include "engine/platform/remote_config.h"
#include "engine/platform/web_request.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and keeps the log messages of level Warn and above in
// logs_. The process id and the test name in the folder's name keep test processes that run side
// by side apart.
class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("file_io_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    eng::SetLogSink([this](eng::LogLevel level, const char*, const std::string& m) {
      if (level >= eng::LogLevel::Warn) logs_.push_back(m);
    });
  }
  void TearDown() override {
    // The sink captures this, so it is taken out before the fixture is destroyed.
    eng::SetLogSink({});
    fs::remove_all(dir_);
  }
  std::string Make(const char* name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Fifo(const char* name) {
    const fs::path p = dir_ / name;
    // With nobody at the other end, a plain open of this pipe for reading blocks, which is the
    // trap the tests set.
    EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
    return p.string();
  }
  // A file of `size` bytes that takes no room (its bytes read as zeros).
  std::string Sparse(const char* name, uintmax_t size) {
    const std::string p = Make(name, "");
    fs::resize_file(p, size);
    return p;
  }
  static std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs f, which must not block: a read stuck on a pipe is released by opening its other end, so the
  // test fails instead of hanging.
  template <class F>
  void WithinASecond(const std::string& fifo, F f) {
    // launch::async forces a thread of its own. A deferred call would run only inside get(), where
    // the time limit could not catch it.
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(1)) == std::future_status::timeout) {
      ADD_FAILURE() << "blocked on " << fifo;
      std::ofstream release(fifo);
    }
    // Waits for f to end, because the callers' lambdas write to local variables by reference, and
    // passes on anything it threw.
    done.get();
  }
  fs::path dir_;
  std::vector<std::string> logs_;
};

TEST_F(FileIoTest, OnlyRegularFilesWithinTheLimitAreRead) {
  struct Case {
    const char* what;
    std::string path;
    eng::FileReadResult::Status status;
    const char* why;
  };
  const std::string good = Make("good.json", "{\"a\":\"b\"}");
  fs::create_symlink(good, dir_ / "link.json");
  // The limit of 1000 is inclusive: a file of 1000 bytes is read and one of 1001 is refused. The
  // device never reaches an end of file, so it has to be refused for its kind, not for its size.
  const Case cases[] = {
      {"regular", good, eng::FileReadResult::Status::Ok, ""},
      {"link to a regular file", (dir_ / "link.json").string(), eng::FileReadResult::Status::Ok, ""},
      {"at the limit", Sparse("full", 1000), eng::FileReadResult::Status::Ok, ""},
      {"missing", (dir_ / "none").string(), eng::FileReadResult::Status::Missing, "No such file"},
      {"folder", dir_.string(), eng::FileReadResult::Status::Failed, "not a regular file"},
      {"endless device", "/dev/zero", eng::FileReadResult::Status::Failed, "not a regular file"},
      {"named pipe", Fifo("pipe"), eng::FileReadResult::Status::Failed, "not a regular file"},
      {"past the limit", Sparse("big", 1001), eng::FileReadResult::Status::Failed, "more than the 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::FileReadResult r;
    WithinASecond(c.path, [&] { r = eng::ReadWholeFile(c.path, 1000); });
    EXPECT_EQ(r.status, c.status) << r.error;
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    if (r.ok()) {
      EXPECT_EQ(r.bytes, Read(c.path));
    } else {
      // Past the limit nothing is handed over, not even the first 1000 bytes.
      EXPECT_TRUE(r.bytes.empty());
    }
  }
}

TEST_F(FileIoTest, ADeploymentFileOrConfigurationCacheThatIsNotARegularFileIsLoggedAndSkippedAtOnce) {
  // 100 << 20 is 104,857,600 bytes: a regular file, so both readers must refuse it for its size
  // alone.
  const std::string unusable[] = {Fifo("pipe"), "/dev/zero", Sparse("huge", uintmax_t(100) << 20)};
  for (const std::string& path : unusable) {
    SCOPED_TRACE(path);
    logs_.clear();
    eng::DeployValues values;
    WithinASecond(path, [&] {
      // The lookup function takes the place of the process environment, so the result does not
      // depend on the machine. It knows only one of the two variables, and the other key must be
      // absent from the values.
      values = eng::ReadDeploySettings({{"client_tag", "WORKSHOP_CLIENT_TAG"}, {"terms_url", "WORKSHOP_TERMS_URL"}},
                                       {.filePath = path, .getEnv = [](const char* name) -> std::optional<std::string> {
                                          if (std::string(name) == "WORKSHOP_CLIENT_TAG") return "WORKSHOP";
                                          return std::nullopt;
                                        }});
    });
    EXPECT_EQ(values, (eng::DeployValues{{"client_tag", "WORKSHOP"}})) << "the environment still applies";
    // Exactly one message: the skipped file is neither passed over in silence nor reported twice.
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(path), std::string::npos) << logs_[0];

    logs_.clear();
    eng::WebClient web;
    WithinASecond(path, [&] {
      // Fetch is not called here, so the message can only be about the cache file.
      eng::RemoteConfig remote({.cachePath = path, .defaults = {{"k", "built-in"}}}, web);
      EXPECT_EQ(remote.GetString("k", ""), "built-in");
    });
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(path), std::string::npos) << logs_[0];
  }
}

TEST_F(FileIoTest, AFailedWriteLeavesTheTargetAsItWasAndNothingBesideIt) {
  const std::string target = Make("shot.png", "the picture from before");
  std::string error;
  {
    const FileSizeLimit small(100);  // the write of 5000 bytes fails half-way, as on a full disk
    error = eng::WriteFileReplacing(target, std::string(5000, 'p'));
  }
  EXPECT_NE(error.find("writing failed"), std::string::npos) << error;
  // Writing in place would have cut the old picture short, so this holds only if the new bytes
  // went elsewhere first.
  EXPECT_EQ(Read(target), "the picture from before");
  // The one entry is the target; a half-written file left behind would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no file left beside it";
}

TEST_F(FileIoTest, AWriteReplacesARegularFileFollowsALinkAndRefusesAnythingElse) {
  const std::string target = Make("out.png", "old");
  EXPECT_EQ(eng::WriteFileReplacing(target, "new"), "");
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(eng::WriteFileReplacing((dir_ / "fresh.png").string(), "made"), "");
  EXPECT_EQ(Read((dir_ / "fresh.png").string()), "made");

  fs::create_symlink(target, dir_ / "link.png");
  EXPECT_EQ(eng::WriteFileReplacing((dir_ / "link.png").string(), "through the link"), "");
  // Renaming the new file over the link's own path would turn the link into a regular file and
  // leave the target at "new".
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_EQ(Read(target), "through the link");

  const std::string pipe = Fifo("pipe");
  fs::create_directories(dir_ / "folder");
  // A rename over a pipe would succeed and destroy it, so the kinds are checked again after the
  // loop. Opening the pipe for writing could block without a reader, hence the time limit.
  for (const std::string& other : {pipe, (dir_ / "folder").string(), std::string("/dev/null")}) {
    SCOPED_TRACE(other);
    std::string error;
    WithinASecond(other, [&] { error = eng::WriteFileReplacing(other, "x"); });
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
