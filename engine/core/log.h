#pragma once
// One logger for the whole program: every runtime failure (files, network, content) is reported here,
// with the subsystem as a tag and enough context to act on it. Programmer mistakes use ENG_ASSERT.
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// Writes one line "[level] tag: message" to the current sink (standard error by default).
void Log(LogLevel level, const char* tag, const std::string& message);
inline void LogDebug(const char* tag, const std::string& m) { Log(LogLevel::Debug, tag, m); }
inline void LogInfo(const char* tag, const std::string& m) { Log(LogLevel::Info, tag, m); }
inline void LogWarn(const char* tag, const std::string& m) { Log(LogLevel::Warn, tag, m); }
inline void LogError(const char* tag, const std::string& m) { Log(LogLevel::Error, tag, m); }

// Lines below this level are dropped. Default Info; WORKSHOP_LOG=debug|info|warn|error overrides at start.
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();

// Replaces the sink (tests capture lines this way); an empty function restores standard error.
using LogSink = std::function<void(LogLevel, const char* tag, const std::string& message)>;
void SetLogSink(LogSink sink);

[[noreturn]] void AssertFailed(const char* expr, const char* message, const char* file, int line);

}  // namespace eng

// Misuse check that stays on in release builds: the message says what the caller must do instead.
#define ENG_ASSERT(cond, message) \
  do { \
    if (!(cond)) ::eng::AssertFailed(#cond, message, __FILE__, __LINE__); \
  } while (0)
