/*
 * Resolves the caller's list of settings into a map of texts by file key. The JSON file is located
 * and read first, then the environment is laid over it, so a set variable replaces the file's
 * value. Trouble with the file costs only the file's values. Path lookup and overrides both go
 * through Env, so a supplied getEnv also steers where the file is looked for.
 */
#include "engine/platform/deploy_settings.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/platform/file_io.h"

namespace eng {
namespace {

constexpr const char* kTag = "deploy";
// A handful of addresses and words: anything larger is not a deployment file.
constexpr size_t kMaxDeployFileBytes = 64 * 1024;

// An unset variable gives nullopt, a variable set to nothing gives an empty text. The path lookup
// skips both, while the overrides in ReadDeploySettings skip only the unset one.
std::optional<std::string> Env(const DeploySources& sources, const char* name) {
  if (sources.getEnv) return sources.getEnv(name);
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::string DefaultDeployConfigPath(const DeploySources& sources) {
  if (!sources.filePath.empty()) return sources.filePath;
  if (auto dir = Env(sources, "WORKSHOP_CONFIG_DIR"); dir && !dir->empty()) return *dir + "/deploy.json";
  if (auto xdg = Env(sources, "XDG_CONFIG_HOME"); xdg && !xdg->empty())
    return *xdg + "/controller-workshop/deploy.json";
  if (auto home = Env(sources, "HOME"); home && !home->empty())
    return *home + "/.config/controller-workshop/deploy.json";
  return {};
}

DeployValues ReadDeploySettings(const std::vector<DeploySetting>& settings, const DeploySources& sources) {
  DeployValues values;
  const std::string path = DefaultDeployConfigPath(sources);
  if (!path.empty()) {
    const FileReadResult file = ReadWholeFile(path, kMaxDeployFileBytes);
    // A Missing file passes without a log line, since the file is optional.
    if (file.status == FileReadResult::Status::Failed)
      LogError(kTag, "deployment settings not read (" + file.error + "); file ignored");
    if (file.ok()) {
      // With exceptions turned off, a syntax error yields a discarded value, tested next.
      const nlohmann::json doc = nlohmann::json::parse(file.bytes, nullptr, false);
      if (doc.is_discarded() || !doc.is_object()) {
        LogError(kTag, "deployment settings " + path + " are not a JSON object; file ignored");
      } else {
        for (const DeploySetting& s : settings) {
          auto it = doc.find(s.fileKey);
          if (it == doc.end()) continue;
          if (!it->is_string()) {
            LogError(kTag,
                     std::string("deployment setting \"") + s.fileKey + "\" in " + path + " is not a text; ignored");
            continue;
          }
          values[s.fileKey] = it->get<std::string>();
        }
      }
    }
  }
  // Runs whatever became of the file. An empty variable counts as set and blanks the file's value.
  for (const DeploySetting& s : settings)
    if (auto v = Env(sources, s.envName)) values[s.fileKey] = *v;
  return values;
}

}  // namespace eng
