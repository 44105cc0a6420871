#pragma once
// Deployment settings: texts a deployment supplies and the code never holds (server addresses, keys,
// identities). They come from a JSON file of text values in the user's configuration folder and from
// environment variables, the environment winning. Which settings exist is the caller's: it names each
// by its file key and its variable. Values are never logged, since some of them are secrets.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// One setting: its key in the file and the environment variable that overrides it.
struct DeploySetting {
  const char* fileKey;
  const char* envName;
};

// Where the settings are read from. Zero values mean the process's own.
struct DeploySources {
  std::string filePath;  // empty: $WORKSHOP_CONFIG_DIR/deploy.json, else $XDG_CONFIG_HOME (or ~/.config)
                         //        /controller-workshop/deploy.json
  std::function<std::optional<std::string>(const char* name)> getEnv;  // empty: std::getenv
};

// The settings file path for the current environment (see DeploySources::filePath); empty when no
// configuration folder can be named.
std::string DefaultDeployConfigPath(const DeploySources& sources = {});

// Values by file key, for the settings that are set. A missing file is fine; a file that is not a JSON
// object is logged and ignored, and so is each listed key whose value is not a text.
using DeployValues = std::map<std::string, std::string, std::less<>>;
DeployValues ReadDeploySettings(const std::vector<DeploySetting>& settings, const DeploySources& sources = {});

}  // namespace eng
