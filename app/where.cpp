// `workshop --where`: the folders and files a run uses, so a player or developer can find (or remove)
// the stored settings and see which asset folder and deployment settings the program picks up.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_app.h"
#include "engine/platform/asset_root.h"
#include "engine/platform/deploy_settings.h"
#include "engine/platform/user_dirs.h"
#include "services/net_services.h"

namespace app {

// Lookups run in order and each prints as it goes, so a missing asset folder sends its error to
// stderr while the remaining lines still reach stdout; only the exit code, 2 instead of 0, carries
// the failure to the end.
int PrintWhere(const Options& options) {
  auto line = [](const char* what, const std::string& path, const std::string& note) {
    // The joined note is a temporary string that lives until the whole printf call ends, so its
    // c_str() stays valid while it is printed.
    std::printf("%-22s %s%s\n", what, path.c_str(), note.empty() ? "" : ("  (" + note + ")").c_str());
  };
  std::error_code ec;
  // The error_code overload keeps a failed lookup from throwing; the code itself is not read, so
  // such a path also shows as "not there".
  auto exists = [&](const std::string& path) { return std::filesystem::exists(path, ec) ? "" : "not there"; };

  const eng::AssetRootResult assets = eng::FindAssetRoot({.commandLine = options.assetsDir});
  if (assets.ok()) {
    line("assets", assets.path, "from " + assets.how);
  } else {
    std::fprintf(stderr, "workshop: %s\n", assets.error.c_str());
  }

  std::string dataNote = "from --data-dir";
  std::string dataDir = options.dataDir;
  if (dataDir.empty()) {
    const char* env = std::getenv("WORKSHOP_DATA_DIR");
    // A variable that is set but empty gets the same note as an unset one. The note is only a
    // label: the path comes from UserDataDir.
    dataNote = env && *env ? "from WORKSHOP_DATA_DIR" : "the user's data folder: SDL's preference path";
    dataDir = eng::UserDataDir();
  }
  line("data folder", dataDir, dataNote);
  auto file = [&](const char* what, const std::string& name) {
    const std::string path = dataDir + "/" + name;
    line(what, path, exists(path));
  };
  file("stored settings", kSettingsFile);
  file("configuration cache", NetServices::kConfigCacheFile);
  file("crash reports", NetServices::kCrashReportsFolder);
  const std::string deploy = eng::DefaultDeployConfigPath();
  // An empty path prints the hint instead and skips the existence check.
  line("deployment settings", deploy.empty() ? "(no configuration folder: set WORKSHOP_CONFIG_DIR)" : deploy,
       deploy.empty() ? "" : exists(deploy));
  return assets.ok() ? 0 : 2;
}

}  // namespace app
