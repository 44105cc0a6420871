#pragma once
// The crash and analytics service the game starts before its first frame. Starting it means checking
// (and where possible fixing) what it depends on, off the main loop, then taking its application handle.
// This build's service keeps crash reports in a folder of the user's data folder: its one dependency is
// that folder being writable.
#include <functional>
#include <future>
#include <memory>
#include <string>

// Outcome of the dependency check.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther,
};

// The status's name as written in the log, e.g. "UnavailablePermission".
const char* DependencyStatusName(DependencyStatus status);

// The started service's application handle. Owned by the service.
struct CrashAnalyticsApp {
  std::string reportDir;  // where crash reports go
};

class CrashAnalyticsService {
 public:
  // reportDir: the folder crash reports are written to (created by the check if missing).
  explicit CrashAnalyticsService(std::string reportDir);
  ~CrashAnalyticsService();
  CrashAnalyticsService(const CrashAnalyticsService&) = delete;
  CrashAnalyticsService& operator=(const CrashAnalyticsService&) = delete;

  // Runs the check on a worker thread and calls onDone there with its status. Keep the future: its
  // destruction waits for the check (and onDone) to finish, so whatever onDone touches must outlive it.
  std::future<void> CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone);

  // The default application handle; starts the service on first use. Valid for the service's life.
  // Thread-safe, so the check's completion may call it.
  CrashAnalyticsApp* DefaultInstance();

 private:
  DependencyStatus Check() const;

  std::string reportDir_;
  std::once_flag started_;
  std::unique_ptr<CrashAnalyticsApp> app_;
};
