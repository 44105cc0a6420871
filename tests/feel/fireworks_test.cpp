// Celebrations the player sees: each firework is one burst that ends, and it plays where the camera
// looks at that moment, at cleaning and at the hand-back.
#include <string>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "customers/character_stage.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "game/firework_manager.h"
#include "game/game_manager.h"
#include "stages/buttons/button_stage.h"
#include "stages/clean/clean_stage.h"
#include "support/headless_game.h"

namespace {

// Runs the headless game through celebrations in simulated time and checks both how long the
// sparks live and where they appear. The helpers look up the manager and the stage afresh on each
// call, then walk the manager's particle systems to count sparks, look for one still playing or
// project positions through the main camera. One test fires a burst directly at a fixed point,
// while the other reaches its bursts through the cleaning and button stages.
class FireworksTest : public HeadlessGameTest {
 protected:
  game::FireworkManager& fireworks() { return *game::FireworkManager::instance; }
  size_t Sparks() {
    size_t n = 0;
    for (eng::ParticleSystem* p : fireworks().particles) n += p->particles().size();
    return n;
  }
  bool AnyPlaying() {
    for (eng::ParticleSystem* p : fireworks().particles) {
      if (p->isPlaying()) return true;
    }
    return false;
  }
  // Every burst's start lies in front of the main camera and inside its picture.
  void ExpectInView(const std::string& when) {
    const eng::Camera* cam = eng::Camera::Main(scene());
    ASSERT_NE(cam, nullptr);
    const glm::ivec2 size = cam->screenSize();
    for (eng::ParticleSystem* p : fireworks().particles) {
      const glm::vec3 s = cam->WorldToScreenPoint(p->transform().position());
      // Depth is checked as well because a point behind the camera can still project to x and y
      // within the picture.
      EXPECT_GT(s.z, 0.5f) << when << ": " << p->gameObject().name() << " is behind the camera";
      // The margins cut a tenth off each side: a 1280-pixel width accepts x between 128 and 1152.
      EXPECT_GT(s.x, 0.1f * float(size.x)) << when << ": " << p->gameObject().name();
      EXPECT_LT(s.x, 0.9f * float(size.x)) << when << ": " << p->gameObject().name();
      EXPECT_GT(s.y, 0.1f * float(size.y)) << when << ": " << p->gameObject().name();
      EXPECT_LT(s.y, 0.9f * float(size.y)) << when << ": " << p->gameObject().name();
    }
  }
  customers::CharacterStage& character() {
    return *Obj("Stages/0 Character").GetComponent<customers::CharacterStage>();
  }
};

TEST_F(FireworksTest, ABurstEndsAndNothingTricklesOutAfterIt) {
  ASSERT_FALSE(fireworks().particles.empty());
  fireworks().PlayAtPosition(glm::vec3(0.0f, 2.0f, 0.0f));
  Seconds(0.6);  // every burst has fired
  EXPECT_GT(Sparks(), 0u);
  Seconds(3.0);
  EXPECT_EQ(Sparks(), 0u) << "the sparks have faded";
  EXPECT_FALSE(AnyPlaying()) << "a one-shot stops playing once its sparks are gone";
  // The waits add up, so these checks fall about 13.6 and 43.6 seconds after the burst.
  for (double later : {10.0, 30.0}) {
    Seconds(later);
    EXPECT_EQ(Sparks(), 0u) << later << " s later, no stray sparks";
  }
  // A second celebration plays again in full.
  fireworks().PlayAtPosition(glm::vec3(0.0f, 2.0f, 0.0f));
  Seconds(0.6);
  EXPECT_GT(Sparks(), 0u);
}

TEST_F(FireworksTest, CleaningBurstsPlayInFrontOfTheShellAndDeliveryBurstsWhereTheCameraLooks) {
  character().SelectCharacter();
  Seconds(3.2);
  auto* clean = Obj("Stages/1 Clean").GetComponent<stages::CleanStage>();
  clean->CommitEnd();
  Frames(1);
  ExpectInView("cleaning");
  const glm::vec3 shell = game::GameManager::instance->GetCurrentControllerTransform()->position();
  // Being in view does not rule out a burst hidden within the shell, hence the separate distance
  // check.
  EXPECT_GT(glm::distance(fireworks().transform().position(), shell), 0.5f) << "not inside the shell";

  game::GameManager::instance->SelectStage(game::kButtonStage);
  Seconds(1.8);
  ASSERT_TRUE(Press("UI/6 Buttons Screen/Done"));
  // Presentation takes 0.75 s and the couch scene 1.0 s; the last 0.05 s leaves three frames at 60
  // steps a second.
  Seconds(0.75 + 1.0 + 0.05);  // the first delivery camera, and the bursts
  ExpectInView("delivery");
  Seconds(3.0);
  EXPECT_EQ(Sparks(), 0u) << "gone three seconds later";
}

}  // namespace
