/*
 * Builds the network services from the deployment settings, then lends them to the scene's
 * components as raw pointers. Create only constructs the crash service; its dependency check
 * begins when AnalyticsStartup starts, so Wire has to come before that.
 */
#include "services/net_services.h"

#include "engine/core/log.h"
#include "game/game_types.h"
#include "services/analytics_startup.h"
#include "services/our_analytics.h"
#include "services/remote_config_manager.h"

std::unique_ptr<NetServices> NetServices::Create(DeployConfig deploy, const std::string& dataDir) {
  auto s = std::make_unique<NetServices>();
  s->deploy = std::move(deploy);
  eng::LogInfo("deploy", s->deploy.Describe());
  // Names must match exactly, including case; an empty value means not set and gives no warning.
  if (const std::string& build = s->deploy.storeBuild; !build.empty()) {
    bool known = false;
    for (game::Platform p : {game::Platform::Amazon, game::Platform::Googleplay, game::Platform::iOS})
      known |= build == game::PlatformName(p);
    // The scene's store build stays in use; a misspelt one would otherwise go unnoticed.
    if (!known)
      eng::LogWarn("deploy", "unknown store build \"" + build +
                                 "\" (Amazon, Googleplay or iOS); the scene's store build is used");
  }
  s->web = std::make_unique<eng::WebClient>();
  // The configuration client is built on *web, so web comes first; members are destroyed in
  // reverse declaration order, so remoteConfig goes before web.
  s->remoteConfig = std::make_unique<eng::RemoteConfig>(
      eng::RemoteConfigDesc{.url = s->deploy.remoteConfigUrl, .cachePath = dataDir + "/" + kConfigCacheFile}, *s->web);
  s->crashService = std::make_unique<CrashAnalyticsService>(dataDir + "/" + kCrashReportsFolder);
  return s;
}

void NetServices::Wire(OurAnalytics* analytics, RemoteConfigManager* config, AnalyticsStartup* startup) const {
  if (analytics) {
    // Configure copies the values, so later changes to deploy do not reach the component unless
    // Wire runs again.
    analytics->Configure(deploy);
    analytics->webClient = web.get();
  }
  if (config) config->remoteConfig = remoteConfig.get();
  if (startup) startup->service = crashService.get();
}
