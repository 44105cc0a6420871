/*
 * Probes whether the report folder can be created and written, and passes the outcome to a
 * callback, on a worker thread or at once where threads are unavailable. The callback may then ask
 * for the application handle, which is built once, on the first request.
 */
#include "services/crash_analytics_service.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/threads.h"

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  // Reached only by a value outside the enumeration.
  return "UnavailableOther";
}

CrashAnalyticsService::CrashAnalyticsService(std::string reportDir) : reportDir_(std::move(reportDir)) {}

CrashAnalyticsService::~CrashAnalyticsService() = default;

DependencyStatus CrashAnalyticsService::Check() const {
  namespace fs = std::filesystem;
  if (reportDir_.empty()) return DependencyStatus::UnavailableInvalid;
  std::error_code ec;
  fs::create_directories(reportDir_, ec);
  // create_directories returns false for a folder that already exists, so the error code and
  // is_directory decide instead.
  if (ec || !fs::is_directory(reportDir_, ec)) return DependencyStatus::UnavailableMissing;
  const fs::path probe = fs::path(reportDir_) / ".write-check";
  {
    // The inner scope closes the probe before its removal, since Windows may refuse to delete an
    // open file.
    std::ofstream out(probe, std::ios::trunc);
    if (!(out << "ok")) return DependencyStatus::UnavailablePermission;
  }
  // A failed removal does not change the status; a leftover probe is truncated by the next check.
  fs::remove(probe, ec);
  return DependencyStatus::Available;
}

std::future<void> CrashAnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) {
  if constexpr (!eng::kThreadsAvailable) {
    // One thread only (the web build): the check is a folder probe, quick enough to run at once.
    if (onDone) onDone(Check());
    // An already fulfilled promise gives callers a valid future whose wait returns at once.
    std::promise<void> ran;
    ran.set_value();
    return ran.get_future();
  }
  // Without launch::async the check could be deferred until somebody waits, which AnalyticsStartup
  // does only in OnDestroy.
  return std::async(std::launch::async, [this, done = std::move(onDone)] {
    const DependencyStatus status = Check();
    if (done) done(status);
  });
}

CrashAnalyticsApp* CrashAnalyticsService::DefaultInstance() {
  std::call_once(started_, [this] { app_ = std::make_unique<CrashAnalyticsApp>(CrashAnalyticsApp{reportDir_}); });
  return app_.get();
}
