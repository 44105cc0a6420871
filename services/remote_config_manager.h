#pragma once
// Fetches the remote configuration once at creation and, when the design-variant name for this store
// build differs from the last one reported, stores the new name and posts one telemetry event.
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/platform/remote_config.h"
#include "services/analytics_body.h"

namespace eng {
class Settings;
}

class RemoteConfigManager : public eng::Component {
 public:
  // The first instance created; a later one destroys its own scene object.
  static RemoteConfigManager* Instance;

  static constexpr const char* kLogEventKey = "LogEvent";
  static constexpr const char* kGoogleplayKey = "googleplay_iap_key";
  static constexpr const char* kAmazonKey = "amazon_DesignerEvent";
  static constexpr const char* kDefaultVariant = "D1";
  static constexpr const char* kEventName = "EVENTNAME";

  // The design-variant name last read from the configuration; absent until the first read.
  std::optional<std::string> variantName;
  // The properties sent with the event; replaced at every fetch result.
  AnalyticsProperties Properties;

  // Stored settings ("LogEvent"); set by the scene before the build ends. Not owned.
  eng::Settings* settings = nullptr;
  // The remote-configuration client; set by the scene. Not owned. Null: nothing is fetched.
  eng::RemoteConfig* remoteConfig = nullptr;

  // Fetch-completed handler: reads the variant for the store build, then stores and reports it when it
  // changed. The origin is not looked at: a cached document with status success counts like a remote one.
  void SetValues(eng::ConfigOrigin origin, eng::FetchStatus status);

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  eng::RemoteConfig::HandlerId handler_ = 0;
};
