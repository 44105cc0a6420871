/*
 * Filters messages by level and passes them to a replaceable sink, or to standard error if none is
 * set. One mutex guards both settings and stays held during output, so a sink must not call back
 * into these functions.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace eng {
namespace {

LogLevel InitialLevel() {
  const char* env = std::getenv("WORKSHOP_LOG");
  if (!env) return LogLevel::Info;
  if (std::strcmp(env, "debug") == 0) return LogLevel::Debug;
  if (std::strcmp(env, "warn") == 0) return LogLevel::Warn;
  if (std::strcmp(env, "error") == 0) return LogLevel::Error;
  // "info" and unrecognised values, such as "DEBUG" in capitals, end up here.
  return LogLevel::Info;
}

struct LogState {
  std::mutex mutex;  // worker threads (web requests, the crash service check) log too
  LogLevel level = InitialLevel();
  LogSink sink;
};

LogState& State() {
  // Built on first use, so the environment is read once and logging works even during static
  // initialisation.
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void Log(LogLevel level, const char* tag, const std::string& message) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Relies on the enum's order: at Warn (2), Info (1) is dropped.
  if (level < s.level) return;
  if (s.sink) {
    s.sink(level, tag, message);
    return;
  }
  std::fprintf(stderr, "[%s] %s: %s\n", LevelName(level), tag, message.c_str());
}

void SetLogLevel(LogLevel level) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().level = level;
}

LogLevel GetLogLevel() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().level;
}

void SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().sink = std::move(sink);
}

void AssertFailed(const char* expr, const char* message, const char* file, int line) {
  // Bypasses level, sink and mutex, so the message appears even if the lock is held.
  std::fprintf(stderr, "[assert] %s:%d: %s — %s\n", file, line, expr, message);
  std::abort();
}

}  // namespace eng
