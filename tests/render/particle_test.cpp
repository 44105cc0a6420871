// Particle emission and lifetimes on a fixed 1/60 s step, through the scene's own update phase.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/scene.h"
#include "engine/render/particle_system.h"

namespace eng {
namespace {

constexpr double kDt = 1.0 / 60.0;

// The members initialise in declaration order, so scene has to stay first: object is created by
// it, and ps is attached to object. Both are references into what the scene holds.
class ParticleTest : public ::testing::Test {
 protected:
  Scene scene;
  GameObject& object = scene.CreateObject("Sparks");
  ParticleSystem& ps = object.AddComponent<ParticleSystem>();
  // Adding 0.5 before the cast rounds to the nearest whole step, so a quotient landing just under
  // 15 for 0.25 s still gives 15 steps, and Run(kDt) gives exactly one.
  void Run(double seconds) {
    int frames = int(seconds / kDt + 0.5);
    for (int i = 0; i < frames; ++i) scene.Step(kDt);
  }
};

TEST_F(ParticleTest, ContinuousEmissionReachesRateTimesLifetimeAndStopLetsThemDie) {
  ps.settings.emissionRate = 30.0f;
  ps.settings.lifetimeMin = ps.settings.lifetimeMax = 0.5f;
  scene.FinishBuild();
  EXPECT_FALSE(ps.isPlaying());
  ps.Play();
  EXPECT_TRUE(ps.isPlaying());
  // 30 per second over 0.25 s is 7.5 births, so the tolerance accepts 7 or 8.
  Run(0.25);
  EXPECT_NEAR(double(ps.particles().size()), 7.5, 1.0);
  Run(1.0);
  EXPECT_NEAR(double(ps.particles().size()), 15.0, 1.0) << "steady state: rate × lifetime";
  ps.Stop();
  EXPECT_FALSE(ps.isPlaying());
  Run(0.25);
  EXPECT_GT(ps.particles().size(), 0u) << "stopping lets live particles finish";
  // Together with the previous run this is 0.55 s after Stop, just beyond the 0.5 s lifetime of
  // the youngest particle.
  Run(0.3);
  EXPECT_EQ(ps.particles().size(), 0u);
}

TEST_F(ParticleTest, OneShotBurstsFireOnTimeAndTheSystemStopsWhenTheLastDies) {
  ps.settings.looping = false;
  ps.settings.duration = 1.0f;
  ps.settings.emissionRate = 0.0f;
  // Listed latest first on purpose: the burst at 0 must still fire on the first step, before the
  // one at 0.5.
  ps.settings.bursts = {{0.5f, 7}, {0.0f, 20}};
  ps.settings.lifetimeMin = ps.settings.lifetimeMax = 2.0f;
  scene.FinishBuild();
  ps.Play();
  Run(kDt);
  EXPECT_EQ(ps.particles().size(), 20u);
  Run(0.5);
  EXPECT_EQ(ps.particles().size(), 27u);
  Run(1.0);  // the cycle has ended; particles still live
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_EQ(ps.particles().size(), 27u);
  // About 2.6 s have now passed; the seven born near 0.5 s live 2 s and are gone by about 2.5 s.
  Run(1.1);
  EXPECT_EQ(ps.particles().size(), 0u);
  EXPECT_FALSE(ps.isPlaying());
  ps.Play();  // a finished one-shot plays again from the start
  Run(kDt);
  EXPECT_EQ(ps.particles().size(), 20u);
}

TEST_F(ParticleTest, ParticlesFlyWithinTheConeAroundForwardAndFallUnderGravity) {
  object.transform().SetEulerAngles({0, 90, 0});  // forward = +X
  ps.settings.spreadAngle = 10.0f;
  ps.settings.speedMin = ps.settings.speedMax = 2.0f;
  ps.settings.gravityModifier = 1.0f;
  ps.startColor = {0.2f, 0.4f, 0.6f, 1.0f};
  scene.FinishBuild();
  ps.Emit(50);
  for (const Particle& p : ps.particles()) {
    // The dot product of unit vectors is the cosine of their angle, and a smaller angle has a
    // larger cosine, hence "at least".
    EXPECT_GE(glm::dot(glm::normalize(p.velocity), glm::vec3(1, 0, 0)), std::cos(glm::radians(10.0f)) - 1e-4f);
    EXPECT_EQ(p.color, ps.startColor);
  }
  // The cone gives each particle its own vertical speed, so the fall is measured against this
  // starting value: 9.81 × 0.1 s = 0.981.
  float vy0 = ps.particles()[0].velocity.y;
  ps.Simulate(0.1f);
  EXPECT_NEAR(ps.particles()[0].velocity.y, vy0 - 0.981f, 1e-3f);
}

TEST_F(ParticleTest, SizeAndAlphaFollowTheLifeCurves) {
  ps.settings.sizeMin = ps.settings.sizeMax = 0.2f;
  ps.settings.sizeStart = 1.0f;
  ps.settings.sizeEnd = 3.0f;
  ps.settings.alphaEnd = 0.0f;
  ps.settings.lifetimeMin = ps.settings.lifetimeMax = 1.0f;
  scene.FinishBuild();
  ps.Emit(1);
  // Half of the 1 s life: the size factor is midway between 1 and 3, so 0.2 × 2 = 0.4.
  ps.Simulate(0.5f);
  ASSERT_EQ(ps.particles().size(), 1u);
  EXPECT_NEAR(ps.SizeOf(ps.particles()[0]), 0.4f, 1e-5f);
  EXPECT_NEAR(ps.ColorOf(ps.particles()[0]).a, 0.5f, 1e-5f);
}

TEST_F(ParticleTest, HidingTheObjectStopsAndClearsAndMaxParticlesCaps) {
  ps.settings.emissionRate = 1000.0f;
  ps.settings.maxParticles = 40;
  ps.settings.lifetimeMin = ps.settings.lifetimeMax = 5.0f;
  scene.FinishBuild();
  ps.Play();
  // 500 births are due in this time and none can die within 5 s, so only the cap explains a count
  // of 40.
  Run(0.5);
  EXPECT_EQ(ps.particles().size(), 40u);
  object.SetActive(false);
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_TRUE(ps.particles().empty());
}

}  // namespace
}  // namespace eng
