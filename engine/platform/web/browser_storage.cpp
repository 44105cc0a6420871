#include "engine/platform/web/browser_storage.h"

#include <emscripten.h>

// The write-out is the page's (web/pre.js: Module.workshopStorage), which also mounts the folder and
// writes it out when the page is hidden; these calls tell it when the game has changed files.
EM_JS(void, workshop_storage_persist, (int now), {
  if (Module.workshopStorage) Module.workshopStorage.persist(!!now);
});

namespace eng::web {

void PersistIfChanged() { workshop_storage_persist(0); }

void PersistNow() { workshop_storage_persist(1); }

}  // namespace eng::web
