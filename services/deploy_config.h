#pragma once
// The game's deployment settings: the telemetry endpoint and key, the client tag, the remote
// configuration address, the store build, the terms page and the application identity. Read through
// the engine's deployment-settings reader (engine/platform/deploy_settings.h): a JSON file and
// WORKSHOP_* environment variables, the environment winning. A feature whose settings are missing stays
// quiet. The telemetry key is a secret: it is never logged or shown.
#include <string>

#include "engine/platform/deploy_settings.h"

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

// Reads the file (see eng::DeploySources) and then the environment: WORKSHOP_TELEMETRY_URL,
// WORKSHOP_TELEMETRY_KEY, WORKSHOP_CLIENT_TAG, WORKSHOP_REMOTE_CONFIG_URL, WORKSHOP_STORE_BUILD,
// WORKSHOP_TERMS_URL, WORKSHOP_APPLICATION_ID. File keys: telemetry_url, telemetry_key, client_tag,
// remote_config_url, store_build, terms_url, application_id (text values).
DeployConfig LoadDeployConfig(const eng::DeploySources& sources = {});
