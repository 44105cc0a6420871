// The scraping tool in the real game, driven through pointer input: its start-up delay, what the finger
// does over the shell and off it, the aim rectangle, and putting the tool away.
#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/audio/audio.h"
#include "engine/render/particle_system.h"
#include "tests/clean/clean_fixture.h"

namespace {

using game::Controller;

float Angle(const glm::quat& a, const glm::quat& b) { return std::fabs(glm::dot(a, b)); }

class ScrapingToolTest : public CleanTest {
 protected:
  // A finger placed at the screen's centre and held down for one frame.
  void PlaceFinger() {
    px_ = 640;
    py_ = 360;
    Pointer("move", px_, py_);
    Step(1);
    Down();
  }
};

TEST_F(ScrapingToolTest, InputDoesNothingForHalfASecondAfterTheToolAppears) {
  EnterClean(Controller::XBox, /*ready=*/false);
  eng::GameObject& toolObj = Obj("Stages/1 Clean/Tool");
  while (!toolObj.activeSelf()) Step(1);
  const glm::vec3 aim = tool().sphere->position(), model = tool().cube->position();
  PlaceFinger();
  Drag(0, 10, 22);  // to about 0.4 s after the tool appeared
  EXPECT_FALSE(tool().controlling());
  EXPECT_FALSE(tool().painter->enabled());
  EXPECT_EQ(tool().sphere->position(), aim);
  EXPECT_EQ(tool().cube->position(), model);
  Drag(0, 10, 10);  // past 0.5 s
  EXPECT_TRUE(tool().controlling());
  EXPECT_TRUE(tool().painter->enabled());
  EXPECT_GT(tool().sphere->position().x, aim.x) << "finger up the screen moves the aim along +x";
}

TEST_F(ScrapingToolTest, OverTheShellTheToolFollowsTheSurfaceAndReleaseStopsItInTheSameFrame) {
  EnterClean(Controller::XBox);
  PlaceFinger();
  Drag(-6, 0, 12);  // finger to the left: aim along +z
  Drag(0, 0, 12);   // then held still
  stages::RaycastNormal& t = tool();
  ASSERT_TRUE(t.hit().has_value());
  const glm::vec3 rest = t.hit()->point + t.hit()->normal * t.offsetValue;
  EXPECT_LT(glm::distance(t.cube->position(), rest), 1e-4f) << "just off the surface";
  EXPECT_LT(counter().UnchangedPercent(), 100) << "the painter takes dirt off";
  EXPECT_TRUE(t.particles->isPlaying());
  EXPECT_TRUE(t.particles->gameObject().activeSelf());
  EXPECT_TRUE(t.scrape->isPlaying());
  EXPECT_GT(Angle(t.cube->rotation(), t.lookRotation()), 0.999f) << "turned to lean on the surface";
  // Edge on the spot, handle (the model's -z) coming back from the player's side, to the right, at the
  // tool's tilt above the horizontal; the blade's flat side to the surface.
  const glm::vec3 handle = -t.cube->forward(), n = glm::normalize(t.hit()->normal);
  EXPECT_NEAR(glm::degrees(std::asin(handle.y)), t.tilt, 0.5f);
  const eng::Transform& camera = Obj("Main Camera").transform();
  const glm::vec3 level = glm::normalize(glm::vec3(handle.x, 0.0f, handle.z));
  glm::vec3 toCamera = camera.position() - t.hit()->point;
  toCamera = glm::normalize(glm::vec3(toCamera.x, 0.0f, toCamera.z));
  EXPECT_NEAR(glm::degrees(std::acos(glm::dot(level, toCamera))), t.handleSide, 0.5f) << "back towards the viewer";
  EXPECT_GT(glm::dot(level, camera.right()), 0.0f) << "turned to the screen's right";
  EXPECT_GT(glm::dot(t.cube->up(), n), 0.5f) << "the blade's flat side to the surface";

  const glm::quat turned = t.cube->rotation();
  const glm::vec3 before = t.cube->position();
  const int fired = t.painter->fired();
  Up();
  EXPECT_FALSE(t.painter->enabled());
  EXPECT_EQ(t.painter->fired(), fired) << "no paint in the frame of the release";
  EXPECT_FALSE(t.particles->isPlaying());
  EXPECT_FALSE(t.particles->gameObject().activeSelf());
  EXPECT_FALSE(t.scrape->isPlaying());
  const glm::vec3 hover = t.sphere->position() + glm::vec3(0, t.hoverHeight, 0);
  EXPECT_NEAR(glm::distance(t.cube->position(), before),
              std::min(t.moveSpeed * float(kDt), glm::distance(before, hover)), 1e-4f)
      << "at moveSpeed, without overshooting";
  Step(10);
  EXPECT_LT(glm::distance(t.cube->position(), hover), 1e-5f) << "just above the aim point";
  EXPECT_GT(Angle(t.cube->rotation(), turned), 0.99999f) << "keeps its last rotation";
}

TEST_F(ScrapingToolTest, OffTheShellTheToolSitsAtTheAimPointWithThePainterStillOn) {
  EnterClean(Controller::XBox);
  stages::RaycastNormal& t = tool();
  t.clmap = false;
  PlaceFinger();
  Drag(0, 12, 60);  // 2.4 units along +x: well past the shell
  EXPECT_FALSE(t.hit().has_value());
  EXPECT_EQ(t.cube->position(), t.sphere->position());
  EXPECT_TRUE(t.painter->enabled());
  EXPECT_FALSE(t.particles->gameObject().activeSelf());
  EXPECT_FALSE(t.scrape->isPlaying());
  EXPECT_GT(t.sphere->localPosition().x, t.corner1.x + 1.0f) << "without clamping the aim goes anywhere";
}

// Each model, however it lies on the counter, keeps the aim (and the tool) over its own box: pushed
// to every side, the aim stops at the shell's extent or the rectangle, whichever is nearer.
class AimOverTheShellTest : public ScrapingToolTest, public ::testing::WithParamInterface<Controller> {};

TEST_P(AimOverTheShellTest, PushedToEverySideTheAimStopsAtTheShellsBox) {
  EnterClean(GetParam());
  stages::RaycastNormal& t = tool();
  glm::vec2 lo, hi;
  ASSERT_TRUE(t.footprint && t.footprint(lo, hi));
  EXPECT_LT(hi.x - lo.x, 3.0f);
  PlaceFinger();
  const struct { float dx, dy; } pushes[] = {{0, 12}, {12, 0}, {0, -12}, {-12, 0}};
  for (const auto& push : pushes) {
    Drag(push.dx, push.dy, 60);
    const glm::vec3 p = t.sphere->localPosition();
    EXPECT_GE(p.x, std::max(lo.x, t.corner2.x) - 1e-4f);
    EXPECT_LE(p.x, std::min(hi.x, t.corner1.x) + 1e-4f);
    EXPECT_GE(p.z, std::max(lo.y, t.corner2.y) - 1e-4f);
    EXPECT_LE(p.z, std::min(hi.y, t.corner1.y) + 1e-4f);
  }
  Up();
}

INSTANTIATE_TEST_SUITE_P(Models, AimOverTheShellTest,
                         ::testing::Values(Controller::XBox, Controller::Playstation, Controller::NintendoSwitch),
                         [](const ::testing::TestParamInfo<Controller>& p) {
                           return std::string(game::ControllerName(p.param));
                         });

TEST_F(ScrapingToolTest, TheAimRectangleHoldsTheAimAndSwappedCornersLeaveItAtTheLowerCorner) {
  EnterClean(Controller::XBox);
  stages::RaycastNormal& t = tool();
  t.footprint = nullptr;  // the rectangle alone
  PlaceFinger();
  Drag(0, 12, 60);
  EXPECT_FLOAT_EQ(t.sphere->localPosition().x, t.corner1.x);
  Drag(12, 0, 60);  // finger right: aim along -z
  EXPECT_FLOAT_EQ(t.sphere->localPosition().z, t.corner2.y);
  Up();

  const float y = t.sphere->localPosition().y;
  t.corner1 = {-0.5f, -0.25f};
  t.corner2 = {0.5f, 0.25f};
  t.sphere->SetLocalPosition({0.9f, y, -0.9f});
  t.Clamp();
  EXPECT_EQ(t.sphere->localPosition(), glm::vec3(0.5f, y, 0.25f));
  t.clmap = false;
  t.sphere->SetLocalPosition({3.0f, y, -3.0f});
  t.Clamp();
  EXPECT_EQ(t.sphere->localPosition(), glm::vec3(3.0f, y, -3.0f));
}

TEST_F(ScrapingToolTest, TheAimStartsAtTheCornersMidpointInXAndAThirdOfTheirSumInZ) {
  EnterClean(Controller::XBox);
  stages::RaycastNormal& t = tool();
  const glm::vec3 p = t.sphere->localPosition();
  EXPECT_FLOAT_EQ(p.x, (t.corner1.x + t.corner2.x) * 0.5f);
  EXPECT_FLOAT_EQ(p.z, (t.corner1.y + t.corner2.y) / 3.0f);
  eng::GameObject& obj = t.gameObject();
  obj.SetActive(false);
  t.corner1 = {0.6f, 0.4f};
  t.corner2 = {-0.6f, -0.4f};
  obj.SetActive(true);
  EXPECT_FLOAT_EQ(t.sphere->localPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(t.sphere->localPosition().z, 0.0f);
}

TEST_F(ScrapingToolTest, DisableFalsePutsTheToolAwayHalfASecondLaterAndDisableTrueOnlyWakesAnInactiveOne) {
  EnterClean(Controller::XBox);
  stages::RaycastNormal& t = tool();
  eng::GameObject& obj = t.gameObject();
  t.Disable(true);
  EXPECT_TRUE(obj.activeSelf());
  EXPECT_TRUE(t.controlling()) << "Disable(true) on an active tool changes nothing";

  PlaceFinger();
  t.Disable(false);
  const glm::vec3 e = t.cube->eulerAngles();
  EXPECT_NEAR(e.x, 0.0f, 1e-3f);
  EXPECT_NEAR(e.y, 90.0f, 1e-3f);
  EXPECT_NEAR(e.z, 0.0f, 1e-3f);
  const glm::vec3 held = t.cube->position();
  Drag(0, 10, 27);  // 0.45 s
  EXPECT_TRUE(obj.activeSelf());
  EXPECT_FALSE(t.controlling());
  EXPECT_EQ(t.cube->position(), held) << "does not move while being put away";
  Drag(0, 10, 4);
  EXPECT_FALSE(obj.activeSelf());
  EXPECT_FALSE(t.painter->enabled());
  EXPECT_FALSE(Obj("Tools/Scraper").activeSelf());
  Up();

  t.Disable(false);
  EXPECT_FALSE(obj.activeSelf());
  t.Disable(true);
  EXPECT_TRUE(obj.activeSelf());
  EXPECT_TRUE(Obj("Tools/Scraper").activeSelf());
}

}  // namespace

namespace {

TEST_F(ScrapingToolTest, APointerPositionThatIsNotANumberLeavesTheAimWhereItWasAndScrapingGoesOn) {
  EnterClean(Controller::XBox);
  PlaceFinger();
  Drag(0, 6, 6);
  const glm::vec3 before = tool().sphere->localPosition();
  // Past the driver's and the window's checks, straight into the input: the aim must not take it.
  scene().input().FeedPointerMove(std::nanf(""), std::nanf(""));
  Step(1);
  Drag(0, 0, 1);  // back to a real position: this frame's movement is not a number either
  const glm::vec3 held = tool().sphere->localPosition();
  EXPECT_TRUE(std::isfinite(held.x) && std::isfinite(held.y) && std::isfinite(held.z));
  EXPECT_EQ(held, before);
  Drag(0, 6, 6);
  EXPECT_GT(tool().sphere->localPosition().x, held.x) << "the aim follows the finger again";
  const glm::vec2 marker = tool().raycastPoint->anchoredPosition();
  EXPECT_TRUE(std::isfinite(marker.x) && std::isfinite(marker.y));
}

}  // namespace
