/*
 * Simulates particles on the CPU. Play resets the cycle, and each update passes the frame time to
 * Simulate, which ages, moves and removes live particles before emitting new ones through Emit and
 * EmitOne. Stop ends emission but later updates still move the remaining particles, while
 * disabling also clears them.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace eng {

// settings is declared before rng_, so its default seed is already set when the generator is
// built.
ParticleSystem::ParticleSystem() : rng_(settings.seed) {
  material = std::make_shared<Material>("particle");
  material->blend = BlendMode::Alpha;
  material->SetInt("_Round", 1);
}

void ParticleSystem::Play() {
  if (playing_) return;
  // Simulate walks the bursts with a single forward index, so they must be in time order.
  std::sort(settings.bursts.begin(), settings.bursts.end(),
            [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
  playing_ = true;
  emitting_ = true;
  cycleTime_ = 0.0f;
  emitDebt_ = 0.0f;
  nextBurst_ = 0;
}

void ParticleSystem::Stop() {
  playing_ = false;
  emitting_ = false;
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::OnEnable() {
  if (settings.playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  // A hidden emitter leaves nothing behind: showing it again starts clean.
  Stop();
  Clear();
}

void ParticleSystem::OnUpdate() { Simulate(float(scene().time().deltaTime)); }

float ParticleSystem::SizeOf(const Particle& p) const {
  float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return p.startSize * (settings.sizeStart + (settings.sizeEnd - settings.sizeStart) * t);
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
  float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  glm::vec4 c = p.color;
  // Blends the multiplier from 1 to alphaEnd: with alphaEnd 0, a particle halfway through its life
  // keeps half its alpha.
  c.a *= 1.0f + (settings.alphaEnd - 1.0f) * t;
  return c;
}

void ParticleSystem::EmitOne(const glm::vec3& origin, const glm::vec3& forward, const glm::vec3& right,
                             const glm::vec3& up) {
  if (int(particles_.size()) >= settings.maxParticles) return;
  Particle p;
  // Direction inside the cone: uniform over the cap's solid angle.
  float cosMax = std::cos(glm::radians(std::clamp(settings.spreadAngle, 0.0f, 180.0f)));
  // Picking the cosine evenly, not the angle, avoids crowding directions around the axis. A spread
  // of 0 gives cosT 1, straight forward; 90 spans cosines from 1 down to 0.
  float cosT = 1.0f - rng_.Value() * (1.0f - cosMax);
  float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
  float phi = rng_.Value() * 6.2831853f;
  glm::vec3 dir = forward * cosT + (right * std::cos(phi) + up * std::sin(phi)) * sinT;
  p.position = origin;
  if (settings.shapeRadius > 0.0f) p.position += rng_.OnUnitSphere() * (settings.shapeRadius * rng_.Value());
  // Raising the upper bound to at least the minimum keeps the range ordered when the settings are
  // reversed.
  p.velocity = dir * rng_.Range(settings.speedMin, std::max(settings.speedMin, settings.speedMax));
  p.lifetime = rng_.Range(settings.lifetimeMin, std::max(settings.lifetimeMin, settings.lifetimeMax));
  p.startSize = rng_.Range(settings.sizeMin, std::max(settings.sizeMin, settings.sizeMax));
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Emit(int n) {
  const Transform& t = transform();
  glm::vec3 origin = t.position(), f = t.forward(), r = t.right(), u = t.up();
  for (int i = 0; i < n; ++i) EmitOne(origin, f, r, u);
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0.0f) dt = 0.0f;
  // Age and move the living.
  glm::vec3 accel = settings.gravity * settings.gravityModifier;
  // Drag 2 over 0.1 seconds keeps 0.8 of the velocity; the floor at 0 stops a long step from
  // reversing it.
  float keep = settings.drag > 0.0f ? std::max(0.0f, 1.0f - settings.drag * dt) : 1.0f;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + accel * dt) * keep;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());

  if (emitting_) {
    float remaining = dt;
    while (emitting_) {
      float duration = std::max(settings.duration, 1e-3f);
      // Splits the step at the cycle's end. With duration 1, cycleTime_ 0.9 and dt 0.3, 0.1
      // finishes this cycle and 0.2 carries into the next when looping.
      float step = std::min(remaining, duration - cycleTime_);
      float end = cycleTime_ + step;
      int count = 0;
      while (nextBurst_ < settings.bursts.size() && settings.bursts[nextBurst_].time < end + 1e-6f &&
             settings.bursts[nextBurst_].time <= duration) {
        count += std::max(0, settings.bursts[nextBurst_].count);
        ++nextBurst_;
      }
      // Carries fractions between steps: at 10 per second and 0.016-second steps, the debt reaches
      // 1.12 on the seventh step, emits one and keeps 0.12.
      emitDebt_ += settings.emissionRate * step;
      int fromRate = int(std::floor(emitDebt_ + 1e-4f));
      emitDebt_ -= float(fromRate);
      Emit(count + fromRate);
      cycleTime_ = end;
      remaining -= step;
      if (cycleTime_ < duration - 1e-6f) break;
      if (!settings.looping) {
        emitting_ = false;
        break;
      }
      cycleTime_ = 0.0f;
      nextBurst_ = 0;
      // A step ending exactly on the boundary leaves the new cycle's bursts at time 0 for the next
      // call.
      if (remaining <= 0.0f) break;
    }
  }
  // A finished one-shot stops playing once its last particle is gone.
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

}  // namespace eng
