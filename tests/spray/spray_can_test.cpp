#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "spray_fixture.h"
#include "stages/spray/spray_hit_source.h"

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
  // Where the can's jet meets the shell.
  const uint32_t shell = 1u << uint32_t(Shell().layer);
  const auto landing = [&] {
    const auto hit = eng::Physics::Raycast(scene(), t.position() + can->nozzleOffset, can->jet, 10.0f, shell);
    EXPECT_TRUE(hit.has_value());
    return hit ? hit->point : glm::vec3(1e9f);
  };
  const glm::vec3 first = landing();
  EXPECT_LT(glm::distance(glm::vec2(first.x, first.z), glm::vec2(target.x, target.z)), 2e-3f);
  EXPECT_FLOAT_EQ(t.position().y, can->sprayHeight);
  EXPECT_TRUE(can->particles->isPlaying());
  EXPECT_TRUE(Sound(*can).isPlaying());
  EXPECT_FALSE(can->loop->activeSelf());

  // The camera moves: the can still keeps its height, and its jet lands on what the finger points at.
  eng::Camera* camera = eng::Camera::Main(scene());
  camera->transform().SetPosition(camera->transform().position() + glm::vec3(-0.3f, 0.4f, 0.2f));
  const glm::vec2 moved = at + glm::vec2(60, 30);
  Pointer("move", moved);
  Frames(1);
  EXPECT_FLOAT_EQ(t.position().y, can->sprayHeight);
  const eng::CameraRay eye = camera->ScreenPointToRay(moved);
  const auto seen = eng::Physics::Raycast(scene(), eye.origin, eye.direction, eng::kInfiniteRay, shell);
  ASSERT_TRUE(seen.has_value());
  EXPECT_LT(glm::distance(seen->point, landing()), 2e-3f);

  // With no surface to aim at, the finger's point is taken at the fixed depth; only X and Z count.
  can->landingMask = 0;
  Pointer("move", at + glm::vec2(90, 10));
  Frames(1);
  EXPECT_FLOAT_EQ(t.position().y, can->sprayHeight);
  const glm::vec3 w = camera->ScreenToWorldPoint({at.x + 90, at.y + 10, can->projectionDepth});
  EXPECT_NEAR(t.position().x, w.x, 1e-3f);
  EXPECT_NEAR(t.position().z, w.z, 1e-3f);

  // Release stops particles and sound; the can stays and the hint stays hidden.
  const glm::vec3 left = t.position();
  Pointer("up", at + glm::vec2(90, 10));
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

// Where a short spray lands on screen, finger point by finger point all over the shell, on each
// model: the jet of the can's hit source (from its nozzle, along its axis) meets the shell on screen
// under the finger, and the shell's texel seen under the finger took the paint.
class SprayLandingTest : public SprayTest, public ::testing::WithParamInterface<game::Controller> {
 protected:
  uint32_t ShellLayer() { return 1u << uint32_t(Shell().layer); }
  // The first shell point along a ray, or none.
  std::optional<eng::SceneRayHit> OnTheShell(glm::vec3 origin, glm::vec3 direction) {
    auto hit = eng::Physics::Raycast(scene(), origin, direction, eng::kInfiniteRay, ShellLayer());
    if (!hit || hit->gameObject != &Shell()) return std::nullopt;
    return hit;
  }
};

TEST_P(SprayLandingTest, PaintLandsUnderTheFingerAllOverTheShell) {
  EnterSpray(GetParam());
  Colour(9);  // dark on the light shell
  const eng::Camera* camera = eng::Camera::Main(scene());
  const auto* jet = can->gameObject().GetComponent<spray::SprayHitSource>();
  ASSERT_NE(jet, nullptr);
  const glm::vec2 lo = Layout().min, hi = Layout().max;
  // Shares of the shell's footprint: its middle, both ends, the near and far sides, the quarters.
  const glm::vec2 table[] = {{0.5f, 0.5f}, {0.08f, 0.5f}, {0.92f, 0.5f}, {0.5f, 0.1f},  {0.5f, 0.9f},
                             {0.2f, 0.3f}, {0.8f, 0.3f},  {0.2f, 0.7f},  {0.8f, 0.7f},  {0.3f, 0.5f},
                             {0.7f, 0.5f}, {0.12f, 0.2f}, {0.88f, 0.8f}, {0.12f, 0.8f}, {0.88f, 0.2f}};
  int checked = 0;
  for (const glm::vec2 share : table) {
    const glm::vec2 finger = glm::vec2(camera->WorldToScreenPoint(OnShell(lo + (hi - lo) * share)));
    // Only points where the finger is over the shell: the footprint is the outline's box.
    const eng::CameraRay eye = camera->ScreenPointToRay(finger);
    const auto seen = OnTheShell(eye.origin, eye.direction);
    if (!seen) continue;
    const eng::Image before = Surface();
    Pointer("move", finger);
    Frames(1);
    Pointer("down", finger);
    Frames(6);
    const auto landed = OnTheShell(jet->nozzle->position(), jet->direction);
    Pointer("up", finger);
    Frames(1);
    ASSERT_TRUE(landed.has_value()) << "the jet misses the shell at share " << share.x << ", " << share.y;
    const glm::vec2 at = glm::vec2(camera->WorldToScreenPoint(landed->point));
    EXPECT_LT(glm::distance(at, finger), 2.0f) << "share " << share.x << ", " << share.y << ": finger at " << finger.x
                                               << ", " << finger.y << ", jet lands at " << at.x << ", " << at.y;
    // The splat is speckled: the texels around the one seen under the finger are darker on average.
    const eng::Image after = Surface();
    const int tx = int(seen->textureCoord.x * float(after.width)), ty = int(seen->textureCoord.y * float(after.height));
    int darker = 0, texels = 0;
    for (int y = std::max(0, ty - 2); y <= std::min(after.height - 1, ty + 2); ++y) {
      for (int x = std::max(0, tx - 2); x <= std::min(after.width - 1, tx + 2); ++x, ++texels) {
        darker += before.At(x, y).r - after.At(x, y).r;
      }
    }
    EXPECT_GT(darker, 40 * texels) << "no paint under the finger at share " << share.x << ", " << share.y;
    ++checked;
  }
  EXPECT_GE(checked, 9) << "most of the table lies on the shell";
}

INSTANTIATE_TEST_SUITE_P(EveryModel, SprayLandingTest,
                         ::testing::Values(game::Controller::XBox, game::Controller::Playstation,
                                           game::Controller::NintendoSwitch),
                         [](const ::testing::TestParamInfo<game::Controller>& p) {
                           return std::string(game::ControllerName(p.param));
                         });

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
