/*
 * Forks and execs the collector binary with its database and configuration under a directory the
 * test chooses, then learns the port it got from the first line it prints. Tests reach it through
 * base() or port(), and ReadEvents opens the same SQLite file directly, without going through the
 * process.
 */
#pragma once
// The reference collector (tools/collector) as a child process on 127.0.0.1 with a free port, for
// end-to-end tests of telemetry and remote configuration, and a reader of the events it stored.
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace collector_test {

namespace fs = std::filesystem;
inline constexpr const char* kKey = "0123456789ABCDEF";
inline constexpr const char* kClientTag = "WORKSHOP";

// The collector as a child process; stopped with SIGTERM when the object goes.
class Collector {
 public:
  // Returns once the child has announced its address, or when the wait ends without it; base() is
  // then empty and port() is -1, so a test should check one of them first.
  Collector(const fs::path& dir, std::vector<std::string> extra = {}) {
    const std::string binary = std::string(WORKSHOP_BINARY_DIR) + "/tools/collector/collector";
    std::vector<std::string> args = {
        binary, "--port", "0", "--db", (dir / "events.sqlite").string(), "--config", (dir / "config.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      // Set after the fork, so the test process keeps its own environment.
      setenv("WORKSHOP_TELEMETRY_KEY", kKey, 1);
      setenv("WORKSHOP_CLIENT_TAG", kClientTag, 1);
      setenv("WORKSHOP_CONFIG_DIR", dir.c_str(), 1);  // no developer deploy.json
      // These pointers borrow the strings in args, which must stay unchanged until execv.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    // With the parent's write end closed, a child that exits early gives end of file here instead
    // of a full timeout.
    close(out[1]);
    // Bounded wait for "collector listening on http://127.0.0.1:PORT".
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // The ten seconds apply to each poll, not to the whole wait.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      char buf[256];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    const auto at = line.rfind(':');
    if (line.rfind("collector listening on http://127.0.0.1:", 0) == 0 && at != std::string::npos)
      base_ = line.substr(line.find("http://"), line.find('\n') - line.find("http://"));
  }
  ~Collector() { Stop(); }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waiting reaps the child, so it has exited when Stop returns; the reset pid makes a second
      // call, such as the destructor's, do nothing.
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  const std::string& base() const { return base_; }
  int port() const { return base_.empty() ? -1 : std::atoi(base_.c_str() + base_.rfind(':') + 1); }

 private:
  pid_t pid_ = -1;
  std::string base_;
};

struct StoredEvent {
  std::string name, properties, body;
};

// Rows come in id order. A database that can't be opened or queried gives an empty list, the same
// as one with no events.
inline std::vector<StoredEvent> ReadEvents(const fs::path& db) {
  std::vector<StoredEvent> events;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT event_name, properties, body FROM events ORDER BY id", -1, &st, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        auto col = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        events.push_back({col(0), col(1), col(2)});
      }
    }
    // The statement has to be finalized before the close, which would otherwise refuse with
    // SQLITE_BUSY.
    sqlite3_finalize(st);
  }
  // SQLite needs the handle closed even when opening failed.
  sqlite3_close(h);
  return events;
}

}  // namespace collector_test
