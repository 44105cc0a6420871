#pragma once
// For whole-game tests that render offscreen under the sanitizers: the software GL driver keeps
// allocations that only its own globals point at, and it is unloaded when the game shuts video down,
// so at exit they would be reported as leaks. Marking the driver's libraries never to be unloaded
// keeps them reachable. Call it once the game's GL context is made; harmless where none is loaded.
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

inline void KeepTheGlDriverLoaded() {
  std::vector<std::string> driver;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("_dri.so") != std::string::npos || name.find("EGL_mesa") != std::string::npos ||
            name.find("GLX_mesa") != std::string::npos) {
          static_cast<std::vector<std::string>*>(out)->push_back(name);
        }
        return 0;
      },
      &driver);
  for (const std::string& path : driver) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
