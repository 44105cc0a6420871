#include "services/remote_config_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "game/platform_manager.h"
#include "services/our_analytics.h"

namespace {
constexpr const char* kTag = "remote-config";
}

RemoteConfigManager* RemoteConfigManager::Instance = nullptr;

void RemoteConfigManager::OnCreate() {
  if (Instance == nullptr)
    Instance = this;
  else if (Instance != this)
    scene().Destroy(gameObject());
  if (remoteConfig == nullptr) {
    eng::LogInfo(kTag, "no remote-configuration client; the configuration is not fetched");
    return;
  }
  ENG_ASSERT(settings != nullptr, "set RemoteConfigManager::settings along with remoteConfig");
  handler_ = remoteConfig->AddFetchHandler([this](eng::ConfigOrigin o, eng::FetchStatus s) { SetValues(o, s); });
  remoteConfig->Fetch({}, {});
}

void RemoteConfigManager::OnUpdate() {
  // The client hands its result over on the main loop; a second Poll in the same frame does nothing.
  if (remoteConfig) remoteConfig->Poll();
}

void RemoteConfigManager::OnDestroy() {
  if (remoteConfig && handler_ != 0) remoteConfig->RemoveFetchHandler(handler_);
  handler_ = 0;
  if (Instance == this) Instance = nullptr;
}

void RemoteConfigManager::SetValues(eng::ConfigOrigin /*origin*/, eng::FetchStatus status) {
  if (status == eng::FetchStatus::None || status == eng::FetchStatus::Failed) {
    Properties = {{"RemoveAdsBtn", ""}};
    return;
  }
  if (game::PlatformManager::instance == nullptr) {
    eng::LogError(kTag, "no PlatformManager in the scene; the design variant is not read");
  } else if (remoteConfig != nullptr) {
    switch (game::PlatformManager::instance->platform) {
      case game::Platform::Googleplay: variantName = remoteConfig->GetString(kGoogleplayKey, kDefaultVariant); break;
      case game::Platform::Amazon: variantName = remoteConfig->GetString(kAmazonKey, kDefaultVariant); break;
      case game::Platform::iOS: break;  // no variant key for this store: the name keeps its value
    }
  }
  Properties = {{"RemoveAdsBtn", "test"}};
  // With no name read (iOS builds) there is nothing to compare, store or report.
  if (!variantName) return;
  if (settings->HasKey(kLogEventKey) && settings->GetString(kLogEventKey) == *variantName) return;
  // Written before posting, so a post that fails is not repeated at the next start.
  settings->SetString(kLogEventKey, *variantName);
  settings->Save();
  if (OurAnalytics::Instance == nullptr) {
    eng::LogWarn(kTag, "no OurAnalytics in the scene; the variant event is not posted");
    return;
  }
  OurAnalytics::Instance->LogAnalytics(kEventName, Properties);
}
