#pragma once
// Starts the crash and analytics service before the first frame. The dependency check completes on a
// worker thread; its handler touches only the log and `app`. Nothing in the game waits for it.
#include <atomic>
#include <future>
#include <memory>

#include "engine/core/component.h"
#include "services/crash_analytics_service.h"

class AnalyticsStartup : public eng::Component {
 public:
  // The service to start; set by the scene, not owned, must outlive this component. Null: nothing starts.
  CrashAnalyticsService* service = nullptr;
  // The service's default application handle once its dependencies were found available; null before.
  std::atomic<CrashAnalyticsApp*> app{nullptr};

  // True once the check has finished, whatever its outcome (tools and tests).
  bool checkFinished() const { return finished_.load(); }

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  std::future<void> check_;
  std::atomic<bool> finished_{false};
};
