#pragma once
// The platform pieces the remote-configuration and telemetry components run on, built from the
// deployment settings in one place so the scene only owns this object and wires the components.
#include <memory>
#include <string>

#include "engine/platform/remote_config.h"
#include "engine/platform/web_request.h"
#include "services/crash_analytics_service.h"
#include "services/deploy_config.h"

class AnalyticsStartup;
class OurAnalytics;
class RemoteConfigManager;

struct NetServices {
  // Their files, in the data folder.
  static constexpr const char* kConfigCacheFile = "remote_config.json";
  static constexpr const char* kCrashReportsFolder = "crash-reports";

  DeployConfig deploy;
  std::unique_ptr<eng::WebClient> web;
  std::unique_ptr<eng::RemoteConfig> remoteConfig;
  std::unique_ptr<CrashAnalyticsService> crashService;

  // Builds the web client, the configuration client (cache: dataDir/kConfigCacheFile) and the crash
  // service (reports: dataDir/kCrashReportsFolder). Logs the settings without the key.
  static std::unique_ptr<NetServices> Create(DeployConfig deploy, const std::string& dataDir);

  // Points the components (any may be null) at these services; call while the scene is being built.
  // Must outlive the components.
  void Wire(OurAnalytics* analytics, RemoteConfigManager* config, AnalyticsStartup* startup) const;
};
