#pragma once
// A CPU particle system: emits from its object's position along its forward within a cone, moves the
// particles under gravity, ages them and drops them at the end of their life. It simulates in its
// update every frame, with or without a renderer; the renderer draws the live particles as
// camera-facing billboards. Particles live in world space, so moving the emitter leaves a trail.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/render/material.h"

namespace eng {

// A number of particles emitted at once, `time` seconds into each cycle.
struct ParticleBurst {
  float time = 0.0f;
  int count = 0;
};

struct ParticleSettings {
  float duration = 1.0f;       // length of one emission cycle, seconds
  bool looping = true;         // start a new cycle when one ends
  bool playOnEnable = false;   // Play() whenever the component becomes enabled and active
  float emissionRate = 10.0f;  // particles per second while playing
  std::vector<ParticleBurst> bursts;
  float lifetimeMin = 1.0f, lifetimeMax = 1.0f;  // seconds
  float speedMin = 1.0f, speedMax = 1.0f;        // units per second along the emission direction
  float spreadAngle = 25.0f;   // cone half-angle around forward, degrees (0 = a straight jet, 180 = all round)
  float shapeRadius = 0.0f;    // particles start within this sphere around the emitter
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  float gravityModifier = 0.0f;  // gravity × this; 0 = none
  float drag = 0.0f;             // fraction of velocity lost per second
  float sizeMin = 0.1f, sizeMax = 0.1f;        // start size, world units
  float sizeStart = 1.0f, sizeEnd = 1.0f;      // size multiplier at birth and at death (linear between)
  float alphaEnd = 1.0f;                       // alpha multiplier at death (fades linearly from 1)
  int maxParticles = 1000;
  uint64_t seed = 0x5EED;  // per-system generator, so particles do not disturb the game's randomness
};

struct Particle {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  glm::vec4 color{1.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float startSize = 0.1f;
};

class ParticleSystem : public Cloneable<ParticleSystem> {
 public:
  ParticleSystem();
  ParticleSettings settings;
  glm::vec4 startColor{1.0f};
  // Drawn with this material (default: the round "particle" shader, alpha blended).
  std::shared_ptr<Material> material;

  // Starts a new emission cycle; does nothing while already playing.
  void Play();
  // Stops emitting; live particles finish their lives.
  void Stop();
  // Drops every live particle at once.
  void Clear();
  // True from Play until Stop, or until a non-looping cycle has ended and its last particle died.
  bool isPlaying() const { return playing_; }
  // Seconds into the current cycle.
  float cycleTime() const { return cycleTime_; }

  // Advances the simulation by dt seconds (the update does this with the frame time).
  void Simulate(float dt);
  // Emits n particles now, whether or not the system plays.
  void Emit(int n);

  const std::vector<Particle>& particles() const { return particles_; }
  // Current size of a live particle, from the size-over-life settings.
  float SizeOf(const Particle& p) const;
  // Current colour of a live particle, with the alpha fade applied.
  glm::vec4 ColorOf(const Particle& p) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void EmitOne(const glm::vec3& origin, const glm::vec3& forward, const glm::vec3& right, const glm::vec3& up);

  std::vector<Particle> particles_;
  Random rng_;
  bool playing_ = false;
  bool emitting_ = false;
  float cycleTime_ = 0.0f;
  float emitDebt_ = 0.0f;  // fractional particles owed by the emission rate
  size_t nextBurst_ = 0;
};

}  // namespace eng
