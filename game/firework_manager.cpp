#include "game/firework_manager.h"

#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

namespace game {

FireworkManager* FireworkManager::instance = nullptr;

void FireworkManager::PlayAtPosition(const eng::Transform& target) { PlayAtPosition(target.position()); }

void FireworkManager::PlayAtPosition(const glm::vec3& position) {
  transform().SetPosition(position);
  StartRoutine(Burst());
}

eng::Routine FireworkManager::Burst() {
  // Copy the list: the routine outlives this call and must not see later edits half-way.
  const std::vector<eng::ParticleSystem*> systems = particles;
  for (eng::ParticleSystem* p : systems) {
    if (p) p->Play();
    co_await eng::WaitSeconds{0.25};
  }
}

}  // namespace game
