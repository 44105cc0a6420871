/*
 * Steps the built workshop frame by frame and reads what its managers did: the frame on which each
 * firework burst starts, which audio source a sound plays on, and which platform manager stays
 * registered. Managers are reached through their static instance pointers, already set when a test
 * body starts.
 */
#include "engine/audio/audio.h"
#include "engine/render/particle_system.h"
#include "game/audio_manager.h"
#include "game/firework_manager.h"
#include "game/platform_manager.h"
#include "workshop_fixture.h"

using game::FireworkManager;

TEST_F(WorkshopTest, FireworkBurstsStartAQuarterSecondApartAtTheTarget) {
  FireworkManager& fm = *FireworkManager::instance;
  ASSERT_EQ(fm.particles.size(), 3u);
  eng::GameObject& target = scene().CreateObject("Target");
  target.transform().SetPosition({3, 1, 2});
  std::vector<int> startFrame(3, -1);
  fm.PlayAtPosition(target.transform());
  EXPECT_EQ(fm.transform().position(), glm::vec3(3, 1, 2));
  // Sampling comes before stepping, so f counts the frames already run: a burst due at 0.25 s is
  // seen at f = 15. The last pass only samples, leaving 60 frames stepped, one second, which is
  // past the routine's last wait.
  for (int f = 0; f <= 60; ++f) {
    for (size_t i = 0; i < 3; ++i) {
      if (startFrame[i] < 0 && fm.particles[i]->isPlaying()) startFrame[i] = f;
    }
    if (f < 60) Frames(1);
  }
  EXPECT_EQ(startFrame, (std::vector<int>{0, 15, 30}));  // 0 s, 0.25 s, 0.5 s
  EXPECT_EQ(scene().routines().Count(), 0u) << "the routine ended after its last wait (0.75 s)";
  // The bursts are children of the manager: moving it moves them.
  fm.PlayAtPosition(glm::vec3(-1, 0, 0));
  const eng::Transform& burst = fm.particles[2]->transform();
  EXPECT_EQ(burst.position(), glm::vec3(-1, 0, 0) + burst.localPosition());
}

TEST_F(WorkshopTest, ClickAndDoneSoundsRestartOnTheirOwnSource) {
  Frames(1);
  game::AudioManager& am = *game::AudioManager::instance;
  am.PlayClickSound();
  am.PlayClickSound();
  am.PlayDoneSound();
  EXPECT_EQ(am.clickSource->playCount(), 2);
  EXPECT_EQ(am.sfxSource->playCount(), 1);
  EXPECT_NE(am.clickSource, am.sfxSource);
}

TEST_F(WorkshopTest, ASecondPlatformManagerRemovesItselfAndLeavesTheFirst) {
  game::PlatformManager* first = game::PlatformManager::instance;
  ASSERT_NE(first, nullptr);
  eng::GameObject& extra = scene().CreateObject("Extra");
  extra.AddComponent<game::PlatformManager>();
  EXPECT_EQ(game::PlatformManager::instance, first);
  // The duplicate's removal is looked for only after a frame, while the instance must hold at
  // once.
  Frames(1);
  EXPECT_EQ(extra.GetComponent<game::PlatformManager>(), nullptr);
  EXPECT_NE(scene().Find("Extra"), nullptr) << "its object stays";
}
