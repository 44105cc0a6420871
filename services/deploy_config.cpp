/*
 * Fills a DeployConfig through one table that pairs each setting's file key and environment name
 * with the member holding its value. The same table drives both the request to the reader and the
 * copying of its answers. The filled config then derives the event address and a log line.
 */
#include "services/deploy_config.h"

#include <string_view>

namespace {

struct Field {
  eng::DeploySetting setting;
  std::string DeployConfig::*member;
};

// A new setting needs a row here and a member; Describe lists members by hand, so a secret must be
// masked there.
const Field kFields[] = {
    {{"telemetry_url", "WORKSHOP_TELEMETRY_URL"}, &DeployConfig::telemetryUrl},
    {{"telemetry_key", "WORKSHOP_TELEMETRY_KEY"}, &DeployConfig::telemetryKey},
    {{"client_tag", "WORKSHOP_CLIENT_TAG"}, &DeployConfig::clientTag},
    {{"remote_config_url", "WORKSHOP_REMOTE_CONFIG_URL"}, &DeployConfig::remoteConfigUrl},
    {{"store_build", "WORKSHOP_STORE_BUILD"}, &DeployConfig::storeBuild},
    {{"terms_url", "WORKSHOP_TERMS_URL"}, &DeployConfig::termsUrl},
    {{"application_id", "WORKSHOP_APPLICATION_ID"}, &DeployConfig::applicationId},
};

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string DeployConfig::TelemetryLink() const {
  if (telemetryUrl.empty()) return {};
  if (EndsWith(telemetryUrl, kTelemetryPath)) return telemetryUrl;
  // The path brings its own leading slash, so all trailing ones go: "host//" becomes
  // "host/api/v1/analytics/event".
  std::string base = telemetryUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kTelemetryPath;
}

std::string DeployConfig::Describe() const {
  auto show = [](const std::string& v) { return v.empty() ? std::string("(none)") : v; };
  return "telemetry " + show(telemetryUrl) + ", key " + (telemetryKey.empty() ? "missing" : "set") + ", client tag " +
         show(clientTag) + ", remote config " + show(remoteConfigUrl) + ", store build " + show(storeBuild) +
         ", terms " + show(termsUrl) + ", application " + show(applicationId);
}

DeployConfig LoadDeployConfig(const eng::DeploySources& sources) {
  std::vector<eng::DeploySetting> settings;
  for (const Field& f : kFields) settings.push_back(f.setting);
  const eng::DeployValues values = eng::ReadDeploySettings(settings, sources);
  DeployConfig config;
  for (const Field& f : kFields) {
    // A key without a value leaves its member empty, which TelemetryLink and Describe treat as not
    // configured.
    if (auto it = values.find(f.setting.fileKey); it != values.end()) config.*f.member = it->second;
  }
  return config;
}
