/*
 * Gathers the deployment settings from a JSON file and the environment, and derives the telemetry
 * address and a log line from them. LoadDeployConfig finds the file, copies its text values into a
 * DeployConfig, then lets environment variables overwrite them. One table ties each setting's file
 * key, variable name and member together, and both passes walk it. Every environment lookup goes
 * through Env, so a caller's getEnv also steers the choice of path.
 */
#include "engine/platform/deploy_config.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/platform/file_io.h"

namespace eng {
namespace {

constexpr const char* kTag = "deploy";
// A handful of addresses and words: anything larger is not a deployment file.
constexpr size_t kMaxDeployFileBytes = 64 * 1024;

// The member pointer lets one loop fill any setting; a new text setting needs a row in kFields,
// not new loading code.
struct Field {
  const char* fileKey;
  const char* envName;
  std::string DeployConfig::*member;
};

constexpr Field kFields[] = {
    {"telemetry_url", "WORKSHOP_TELEMETRY_URL", &DeployConfig::telemetryUrl},
    {"telemetry_key", "WORKSHOP_TELEMETRY_KEY", &DeployConfig::telemetryKey},
    {"client_tag", "WORKSHOP_CLIENT_TAG", &DeployConfig::clientTag},
    {"remote_config_url", "WORKSHOP_REMOTE_CONFIG_URL", &DeployConfig::remoteConfigUrl},
    {"store_build", "WORKSHOP_STORE_BUILD", &DeployConfig::storeBuild},
    {"terms_url", "WORKSHOP_TERMS_URL", &DeployConfig::termsUrl},
    {"application_id", "WORKSHOP_APPLICATION_ID", &DeployConfig::applicationId},
};

// A supplied getEnv replaces the process environment entirely, with no fallback. An unset variable
// gives nullopt, while one set to nothing gives an empty string.
std::optional<std::string> Env(const DeploySources& sources, const char* name) {
  if (sources.getEnv) return sources.getEnv(name);
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string DeployConfig::TelemetryLink() const {
  if (telemetryUrl.empty()) return {};
  if (EndsWith(telemetryUrl, kTelemetryPath)) return telemetryUrl;
  // kTelemetryPath starts with "/", so all trailing slashes are removed first to avoid doubling
  // it.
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

std::string DefaultDeployConfigPath(const DeploySources& sources) {
  // The first non-empty source wins; a variable that is set but empty counts as unset here.
  if (!sources.filePath.empty()) return sources.filePath;
  if (auto dir = Env(sources, "WORKSHOP_CONFIG_DIR"); dir && !dir->empty()) return *dir + "/deploy.json";
  if (auto xdg = Env(sources, "XDG_CONFIG_HOME"); xdg && !xdg->empty())
    return *xdg + "/controller-workshop/deploy.json";
  if (auto home = Env(sources, "HOME"); home && !home->empty())
    return *home + "/.config/controller-workshop/deploy.json";
  // With no folder to look in, the empty path makes LoadDeployConfig skip the file and use the
  // environment alone.
  return {};
}

DeployConfig LoadDeployConfig(const DeploySources& sources) {
  DeployConfig config;
  const std::string path = DefaultDeployConfigPath(sources);
  if (!path.empty()) {
    const FileReadResult file = ReadWholeFile(path, kMaxDeployFileBytes);
    if (file.status == FileReadResult::Status::Failed)
      LogError(kTag, "deployment settings not read (" + file.error + "); file ignored");
    if (file.ok()) {
      // The false argument turns exceptions off: malformed text comes back as a discarded value,
      // tested next.
      const nlohmann::json doc = nlohmann::json::parse(file.bytes, nullptr, false);
      if (doc.is_discarded() || !doc.is_object()) {
        LogError(kTag, "deployment settings " + path + " are not a JSON object; file ignored");
      } else {
        for (const Field& f : kFields) {
          auto it = doc.find(f.fileKey);
          if (it == doc.end()) continue;
          // A value of the wrong type costs only its own setting, which stays empty unless the
          // environment supplies it.
          if (!it->is_string()) {
            LogError(kTag,
                     std::string("deployment setting \"") + f.fileKey + "\" in " + path + " is not a text; ignored");
            continue;
          }
          config.*f.member = it->get<std::string>();
        }
      }
    }
  }
  // Runs after the file so that the environment wins. A variable set to an empty string still
  // overwrites, which clears the file's value.
  for (const Field& f : kFields)
    if (auto v = Env(sources, f.envName)) config.*f.member = *v;
  return config;
}

}  // namespace eng
