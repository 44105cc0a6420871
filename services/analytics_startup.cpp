#include "services/analytics_startup.h"

#include <string>

#include "engine/core/log.h"

void AnalyticsStartup::OnStart() {
  if (service == nullptr) {
    eng::LogInfo("crash-service", "no crash and analytics service configured; not started");
    return;
  }
  // Runs on the worker thread: only the log and `app` (and the completion flag) are touched.
  check_ = service->CheckAndFixDependenciesAsync([this, svc = service](DependencyStatus status) {
    if (status == DependencyStatus::Available)
      app.store(svc->DefaultInstance());
    else
      eng::LogError("crash-service", std::string("Could not resolve all crash and analytics dependencies: ") +
                                         DependencyStatusName(status));
    finished_.store(true);
  });
}

void AnalyticsStartup::OnDestroy() {
  // The handler points at this component: wait for it rather than let it outlive us.
  if (check_.valid()) check_.wait();
}
