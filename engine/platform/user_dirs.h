#pragma once
// Where the program keeps the user's files. Both folders are created if missing; the paths carry no
// trailing separator.
#include <string>

namespace eng {

// Data folder (settings database, caches): $WORKSHOP_DATA_DIR if set, else the platform's preference
// folder for the application, else $XDG_DATA_HOME/controller-workshop (~/.local/share/...).
std::string UserDataDir();
// Configuration folder (deployment settings): $WORKSHOP_CONFIG_DIR if set, else
// $XDG_CONFIG_HOME/controller-workshop (~/.config/controller-workshop).
std::string UserConfigDir();

}  // namespace eng
