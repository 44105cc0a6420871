#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "spray_fixture.h"

namespace {

eng::AudioSource& Sound(spray::SprayController& can) { return *can.source; }

TEST_F(SprayTest, TheCanFollowsTheFingerAtItsHeightAndSpraysUntilReleased) {
  EnterSpray();
  eng::Transform& t = can->transform();
  EXPECT_EQ(t.position(), can->startPos);
  EXPECT_TRUE(can->loop->activeSelf()) << "the idle hint shows until the first drag";
  const glm::vec3 target = OnShell({0.2f, -0.1f});
  const glm::vec2 at = *can->FocusFor(target);
  Pointer("move", at);
  Frames(1);
  Pointer("down", at);
  Frames(1);
  EXPECT_NEAR(t.position().x, target.x, 1e-3f);
  EXPECT_NEAR(t.position().z, target.z, 1e-3f);
  EXPECT_FLOAT_EQ(t.position().y, can->sprayHeight);
  EXPECT_TRUE(can->particles->isPlaying());
  EXPECT_TRUE(Sound(*can).isPlaying());
  EXPECT_FALSE(can->loop->activeSelf());

  // The camera moves: the can still keeps its height; only X and Z come from the finger.
  eng::Camera* camera = eng::Camera::Main(scene());
  camera->transform().SetPosition(camera->transform().position() + glm::vec3(-0.3f, 0.4f, 0.2f));
  Pointer("move", at + glm::vec2(60, 30));
  Frames(1);
  EXPECT_FLOAT_EQ(t.position().y, can->sprayHeight);
  const glm::vec3 w = camera->ScreenToWorldPoint({at.x + 60, at.y + 30, can->projectionDepth});
  EXPECT_NEAR(t.position().x, w.x, 1e-3f);
  EXPECT_NEAR(t.position().z, w.z, 1e-3f);

  // Release stops particles and sound; the can stays and the hint stays hidden.
  const glm::vec3 left = t.position();
  Pointer("up", at + glm::vec2(60, 30));
  Frames(1);
  EXPECT_FALSE(can->particles->isPlaying());
  EXPECT_FALSE(Sound(*can).isPlaying());
  EXPECT_EQ(t.position(), left);
  EXPECT_FALSE(can->loop->activeSelf());
}

TEST_F(SprayTest, AFingerOnTheLeftEdgeDoesNotMoveTheCan) {
  EnterSpray();
  const glm::vec3 before = can->transform().position();
  Pointer("move", {0, 300});
  Frames(1);
  Pointer("down", {0, 300});
  Frames(2);
  EXPECT_EQ(can->transform().position(), before);
  EXPECT_FALSE(can->particles->isPlaying());
  Pointer("up", {0, 300});
  Frames(1);
}

TEST_F(SprayTest, ShowingTheCanAgainPutsItBackStoppedWithItsHint) {
  EnterSpray();
  const glm::vec2 at = *can->FocusFor(OnShell({0.0f, 0.0f}));
  Pointer("move", at);
  Frames(1);
  Pointer("down", at);
  Frames(2);
  ASSERT_TRUE(can->particles->isPlaying());
  ASSERT_NE(can->transform().position(), can->startPos);
  // Hidden mid-spray and shown again.
  can->gameObject().SetActive(false);
  Frames(1);
  can->gameObject().SetActive(true);
  EXPECT_EQ(can->transform().position(), can->startPos);
  EXPECT_FALSE(can->particles->isPlaying());
  EXPECT_FALSE(Sound(*can).isPlaying());
  EXPECT_TRUE(can->loop->activeSelf());
  Pointer("up", at);
  Frames(1);
}

TEST_F(SprayTest, WaitForSwitchSlidesAwayAndBackWithoutLockingTheDrag) {
  EnterSpray();
  const glm::vec2 at = *can->FocusFor(OnShell({0.0f, 0.0f}));
  Pointer("move", at);
  Frames(1);
  Pointer("down", at);
  Frames(2);
  const glm::vec3 held = can->transform().position();
  can->WaitForSwitch();
  EXPECT_FALSE(can->particles->isPlaying());
  EXPECT_EQ(can->lastPos, held);
  Wait(0.6);
  EXPECT_LT(glm::distance(can->transform().position(), held + can->slideOffset), 1e-3f);
  // A drag while away still steers the can and sprays again.
  Pointer("move", at + glm::vec2(5, 0));
  Frames(1);
  EXPECT_TRUE(can->particles->isPlaying());
  Pointer("up", at + glm::vec2(5, 0));
  Frames(1);
  // Down again when it comes back: the particles resume, the sound does not.
  Pointer("move", {0.0f, 300.0f});
  Pointer("down", {0.0f, 300.0f});  // held on the screen's left edge, where the can does not follow
  Frames(1);
  Wait(2.0);
  EXPECT_TRUE(can->particles->isPlaying());
  EXPECT_FALSE(Sound(*can).isPlaying());
  Wait(0.6);
  EXPECT_LT(glm::distance(can->transform().position(), held), 1e-3f);
  Pointer("up", {0.0f, 300.0f});
  Frames(1);
}

// The same stroke across the shell in games run at different frame times.
class SprayRateTest : public SprayTest {
 public:
  eng::Image StrokeAt(double frameTime) {
    Restart(frameTime);
    EnterSpray();
    Colour(5);
    // The finger rests a tenth of a second before it moves, at either rate.
    SprayAlong(Stroke({-0.5f, -0.2f}, {0.5f, 0.15f}, 1.0), 0.1);
    return Surface();
  }
  eng::Image Start() {
    Restart(kDt);
    EnterSpray();
    return Surface();
  }
};

TEST_F(SprayRateTest, TheSameDragAtThirtyAndSixtyFramesASecondLaysTheSamePaint) {
  const eng::Image clean = Start();
  const eng::Image at60 = StrokeAt(1.0 / 60.0);
  const eng::Image at30 = StrokeAt(1.0 / 30.0);
  size_t painted60 = 0, painted30 = 0, both = 0, either = 0;
  double difference = 0;
  for (size_t i = 0; i < clean.pixels.size(); ++i) {
    const auto changed = [&](const eng::Image& img) {
      const eng::Rgba8 a = clean.pixels[i], b = img.pixels[i];
      return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6;
    };
    const bool a = changed(at60), b = changed(at30);
    painted60 += a;
    painted30 += b;
    both += a && b;
    either += a || b;
    if (a || b) {
      const eng::Rgba8 p = at60.pixels[i], q = at30.pixels[i];
      difference += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
    }
  }
  ASSERT_GT(painted60, 2000u);
  EXPECT_NEAR(double(painted30) / double(painted60), 1.0, 0.03);
  EXPECT_GT(double(both) / double(either), 0.95) << "the same texels";
  EXPECT_LT(difference / double(either), 4.0) << "painted alike (mean channel difference)";
}

}  // namespace
