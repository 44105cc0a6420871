#pragma once
// Deployment settings: addresses, the telemetry key, the client tag, the store build and the
// application identity. They come from a JSON file in the user's configuration folder and from
// WORKSHOP_* environment variables (the environment wins), never from the code. A feature whose
// settings are missing stays quiet. The telemetry key is a secret: it is never logged or shown.
#include <functional>
#include <optional>
#include <string>

namespace eng {

// The path every telemetry event is posted to, below the configured telemetry address.
inline constexpr const char* kTelemetryPath = "/api/v1/analytics/event";

struct DeployConfig {
  std::string telemetryUrl;     // scheme and host (optionally port) of the analytics server
  std::string telemetryKey;     // shared AES key text; secret
  std::string clientTag;        // upper-case word sent in the "mainorigin" header
  std::string remoteConfigUrl;  // address of the remote-configuration document
  std::string storeBuild;       // "Amazon", "Googleplay" or "iOS"; empty when not set
  std::string termsUrl;         // address of the terms page
  std::string applicationId;    // store identifier of the application

  // The full event address: telemetryUrl without a trailing "/" plus kTelemetryPath (kept as is when
  // telemetryUrl already ends with that path). Empty when telemetryUrl is empty.
  std::string TelemetryLink() const;
  // One line describing the settings for the log; the key appears only as "set" or "missing".
  std::string Describe() const;
};

// Where the settings are read from. Zero values mean the process's own.
struct DeploySources {
  std::string filePath;  // empty: $WORKSHOP_CONFIG_DIR/deploy.json, else $XDG_CONFIG_HOME (or ~/.config)
                         //        /controller-workshop/deploy.json
  std::function<std::optional<std::string>(const char* name)> getEnv;  // empty: std::getenv
};

// The default settings file path for the current environment (see DeploySources::filePath).
std::string DefaultDeployConfigPath(const DeploySources& sources = {});

// Reads the file (a missing file is fine; a broken one is logged and ignored) and then the environment:
// WORKSHOP_TELEMETRY_URL, WORKSHOP_TELEMETRY_KEY, WORKSHOP_CLIENT_TAG, WORKSHOP_REMOTE_CONFIG_URL,
// WORKSHOP_STORE_BUILD, WORKSHOP_TERMS_URL, WORKSHOP_APPLICATION_ID. File keys: telemetry_url,
// telemetry_key, client_tag, remote_config_url, store_build, terms_url, application_id (text values).
DeployConfig LoadDeployConfig(const DeploySources& sources = {});

}  // namespace eng
