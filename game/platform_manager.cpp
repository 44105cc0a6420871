/*
 * Keeps the first live instance; once OnDestroy has cleared the pointer, the next one created
 * takes over.
 */
#include "game/platform_manager.h"

#include "engine/core/scene.h"

namespace game {

PlatformManager* PlatformManager::instance = nullptr;

void PlatformManager::OnCreate() {
  if (!instance) {
    instance = this;
    return;
  }
  scene().DestroyComponent(*this);
}

}  // namespace game
