/*
 * Plays the button stage through the real game, frame by frame, from filling the picker to the
 * coins of a finished delivery. Tests enter the stage through the fixture, press controls by their
 * scene path, then step game time to chosen moments and look at the scene, the camera, the stored
 * settings and the user's money. Timelines are pinned by checks shortly before and after a moment,
 * counted from a start time read off the game clock, so when that start is read matters. The last
 * test hands the whole round to the autoplayer and checks its report.
 */
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "app/autoplay.h"
#include "buttons_fixture.h"
#include "content/user_data.h"
#include "content/user_manager.h"
#include "customers/character_queue.h"
#include "engine/audio/audio.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "stages/buttons/button_button.h"

namespace {

// The tolerance is a radius around b, not a limit per axis, and a distance equal to it already
// fails. A miss is reported without stopping the test, so the later checks still run.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tol, const char* what) {
  EXPECT_LT(glm::length(a - b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                     << b.y << ", " << b.z << ")";
}

// Angle difference per axis, wrapped to [-180, 180).
float AngleGap(const glm::vec3& a, const glm::vec3& b) {
  float worst = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Adding 540, a full turn plus the half turn subtracted again, keeps the dividend positive for
    // differences above -540, which matters because fmod keeps the sign of its dividend. For a =
    // 359 and b = 1: 358 + 540 = 898, the remainder by 360 is 178, less 180 gives -2, so the gap
    // is 2 degrees and not 358.
    const float d = std::fmod(a[i] - b[i] + 540.0f, 360.0f) - 180.0f;
    worst = std::max(worst, std::fabs(d));
  }
  return worst;
}

TEST_F(ButtonsTest, ThePickerHoldsEverySetInCatalogueOrderOnceAcrossVisitsAndEntryIAppliesSetI) {
  const size_t n = stage->icons.size();
  ASSERT_EQ(n, 11u) << "the shipped catalogue's button sets";
  // A copy taken before the first visit. The entries are pointers, so equality later means the
  // very same objects in the same order, not merely equal-looking ones.
  const auto first = stage->entries();
  for (int visit = 0; visit < 3; ++visit) {
    SCOPED_TRACE(visit);
    Enter();
    ASSERT_EQ(stage->entries().size(), n);
    EXPECT_EQ(stage->entries(), first);
    EXPECT_EQ(Obj("UI/6 Buttons Screen/Buttons/Grid").transform().children().size(), n);
    // Addresses are compared: the entry at index i must be the scene object whose name carries i,
    // which is what lets the presses below pick set i by path.
    for (int i = 0; i < int(n); ++i) EXPECT_EQ(&stage->entries()[size_t(i)]->gameObject(), &Obj(Entry(i)));
  }
  const auto texture3 = stage->IconTexture(3);
  ASSERT_NE(texture3, nullptr);
  // Set 3 comes back after 7, so a press must replace an earlier choice, and a second use of a set
  // must find its texture again. Ending on 3 also fixes the colour expected after the refused
  // selections at the end.
  for (int i : {3, 7, 3}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Press(Entry(i)));
    EXPECT_EQ(ButtonMat().GetColor("_Color"), stage->icons[size_t(i)]->color);
    EXPECT_EQ(ButtonMat().GetTexture("_Icon"), stage->IconTexture(i));
    EXPECT_EQ(stage->entries()[size_t(i)]->icon->sprite.texture, stage->IconTexture(i)) << "the entry shows its sheet";
  }
  EXPECT_EQ(stage->IconTexture(3), texture3) << "one texture per set, made once";
  // A set that is not loaded changes nothing and says so.
  std::vector<std::string> errors;
  eng::SetLogSink([&](eng::LogLevel level, const char*, const std::string& msg) {
    if (level == eng::LogLevel::Error) errors.push_back(msg);
  });
  // The nearest indices outside the list on either side, n and -1. Each must log one error, and
  // the material must keep the colour of set 3.
  stage->SelectButton(int(n));
  stage->SelectButton(-1);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(ButtonMat().GetColor("_Color"), stage->icons[3]->color);
}

struct SeatCase {
  game::Controller model;
  glm::vec3 offset;  // from (shell x, base y, shell z) at Begin
};

TEST_F(ButtonsTest, EachModelIsLiftedThenSeatedAtItsOwnPointOnItsBaseBeforeThePickerShows) {
  // A stage built on its own supplies the default seat offsets. They are checked against the table
  // and then copied into the stage under test, so the seating does not depend on values the scene
  // may hold.
  const buttons::ButtonStage defaults;
  const SeatCase cases[] = {{game::Controller::XBox, {-0.123f, 0.218f, 0}},
                            {game::Controller::Playstation, {0, 0.095f, 0}},
                            {game::Controller::NintendoSwitch, {0, 0.01f, 0}}};
  for (const SeatCase& c : cases) {
    SCOPED_TRACE(game::ControllerName(c.model));
    EXPECT_EQ(defaults.seatOffsets[size_t(c.model)], c.offset);
    stage->seatOffsets = defaults.seatOffsets;
    gm->SetController(c.model);
    // Both points are read before the stage is selected, since entering it moves shell and base.
    // All later expectations are relative to them.
    const glm::vec3 shell0 = Shell().position(), base0 = Base().position() + glm::vec3(0.3f, 0, 0.2f);
    Base().SetPosition(base0);  // the base away from the shell, to see it slide under
    gm->SelectStage(6);
    const double t0 = Now();
    EXPECT_FALSE(Obj("UI/6 Buttons Screen").activeSelf());
    // Starts far below any real height, so the first frame replaces it. Keeping the maximum finds
    // the peak of the lift without knowing the frame it falls on.
    float top = -1e9f;
    while (Now() < t0 + 0.7) {
      Frames(1);
      top = std::max(top, Shell().position().y);
    }
    EXPECT_NEAR(top, shell0.y + 1.0f, 1e-3f) << "lifted by 1 first";
    Until(t0 + 1.0 + 3 * kDt);
    ExpectNear(Base().position(), {shell0.x, base0.y, shell0.z}, 1e-3f, "base under the shell");
    EXPECT_FALSE(Obj("UI/6 Buttons Screen").activeSelf()) << "shown only when the shell is down";
    Until(t0 + 1.5 + 3 * kDt);
    // The seat takes x and z from where the shell started but its height from the base. For XBox
    // that is 0.123 to the negative x side of the old shell position and 0.218 above the base.
    ExpectNear(Shell().position(), {shell0.x + c.offset.x, base0.y + c.offset.y, shell0.z + c.offset.z}, 1e-3f, "seat");
    EXPECT_TRUE(Obj("UI/6 Buttons Screen").activeSelf());
    gm->SelectStage(0);
    Frames(1);
  }
}

// The hand-back's presentation as the player sees it, for each model and from the views a decoration
// ends in: the controller hangs in the middle of the view, its top to the camera, lying across the
// screen with its grips down, large enough to admire and wholly on the screen.
TEST_F(ButtonsTest, ThePresentedControllerFacesTheCameraUprightAndFillsTheMiddleOfTheView) {
  eng::Camera* cam = eng::Camera::Main(scene());
  ASSERT_NE(cam, nullptr);
  const struct {
    game::Controller model;
    game::GameState view;  // where the decoration stage left the camera
  } cases[] = {{game::Controller::XBox, game::GameState::CleanController},
               {game::Controller::Playstation, game::GameState::StickerController},
               {game::Controller::NintendoSwitch, game::GameState::SprayController}};
  for (const auto& c : cases) {
    SCOPED_TRACE(game::ControllerName(c.model));
    gm->SetController(c.model);
    // For XBox both entries are CleanController, so that state is simply set twice; the other
    // models go through the cleaning view first and then their own.
    for (game::GameState state : {game::GameState::CleanController, c.view}) {  // as the stages go
      game::GameManager::ChangeState(state);
      Seconds(1.1);
    }
    Enter(c.model);
    ASSERT_TRUE(Obj("UI/6 Buttons Screen").activeSelf());
    stage->End();
    Seconds(0.75 + kDt);
    const eng::Transform& shell = Shell();
    const eng::Transform& view = cam->transform();
    // The shell's local +Y, +X and -Z axes turned into world space. They stay unit length, so each
    // dot product below is the cosine of the angle to the wanted direction: 0.98 allows about 11
    // degrees. The sign counts too, so a mirrored or upside-down controller gives a value near -1
    // and fails.
    const glm::vec3 top = shell.rotation() * glm::vec3(0, 1, 0), across = shell.rotation() * glm::vec3(1, 0, 0),
                    grips = shell.rotation() * glm::vec3(0, 0, -1);
    EXPECT_GT(glm::dot(top, -view.forward()), 0.98f) << "its top to the camera";
    EXPECT_GT(glm::dot(across, view.right()), 0.98f) << "lying across the screen, not mirrored";
    EXPECT_GT(glm::dot(grips, -view.up()), 0.98f) << "grips down";
    Seconds(0.25);  // the camera's slide ends at 1 s
    const glm::vec2 screen(cam->screenSize());
    // Two points 0.8 to either side of the shell's centre in its own space are projected to
    // pixels. Their horizontal distance over the screen width is the share of the view the
    // controller takes.
    const glm::vec3 left = cam->WorldToScreenPoint(shell.TransformPoint({-0.8f, 0, 0}));
    const glm::vec3 right = cam->WorldToScreenPoint(shell.TransformPoint({0.8f, 0, 0}));
    const float width = std::abs(right.x - left.x) / screen.x;
    EXPECT_GT(width, 0.3f) << "too small to admire";
    EXPECT_LT(width, 0.75f) << "not wholly on the screen";
    const glm::vec3 middle = cam->WorldToScreenPoint(shell.position());
    EXPECT_NEAR(middle.x / screen.x, 0.5f, 0.1f);
    EXPECT_NEAR(middle.y / screen.y, 0.5f, 0.1f);
    // Lets the delivery run out, for at most 600 frames, so the next model starts from the
    // customer stage and not in the middle of this hand-back.
    for (int i = 0; i < 600 && gm->currentStageIndex() != game::kCharacterStage; ++i) Frames(1);
    ASSERT_EQ(gm->currentStageIndex(), game::kCharacterStage);
  }
}

TEST_F(ButtonsTest, DeliveryRunsOnItsTimelineAndEndsWithCoinsThePopUpAndStageZero) {
  Enter(game::Controller::Playstation);
  ASSERT_TRUE(Press(Entry(2)));
  customers::CharacterQueue& q = *stage->queue;
  eng::Transform& cam = Obj("Main Camera").transform();
  // Copied by value because the camera moves during the delivery, while the shell is to be raised
  // to the height the camera had at the press.
  const glm::vec3 camAtEnd = cam.position();
  const int soundsBefore = Obj("Managers/Audio/Done").GetComponent<eng::AudioSource>()->playCount();
  const int money0 = UserManager::instance->data.money;
  ASSERT_TRUE(Press(kDone));
  const double t0 = Now() - kDt;  // the click landed in the press's release frame
  EXPECT_FALSE(Obj("UI/6 Buttons Screen").activeSelf());
  EXPECT_EQ(game::GameManager::gameState, game::GameState::Buttons);
  EXPECT_EQ(Base().parent(), &Shell()) << "the base moves with the shell";
  // The payment is stored when the controller is handed back, so a game stopped during the delivery
  // keeps it; the balance shows it only as the coins land.
  const std::string paid = std::to_string(money0 + 10 * int(stage->coins.size()));
  // A reference to the live text component, so each later comparison reads what the HUD shows at
  // that moment.
  const eng::Text& balance = *Obj("UI/HUD/Coins/Amount").GetComponent<eng::Text>();
  EXPECT_EQ(ReadUserData(settings().GetString("user_data", "")).data.money, std::stoi(paid));
  EXPECT_EQ(balance.text, std::to_string(money0));

  // Checking two frames before a moment and two frames after it pins the event to that window: an
  // arrival that is too early fails here, one that is too late fails below.
  Until(t0 + 0.75 - 2 * kDt);
  EXPECT_GT(glm::length(q.characters[0]->position() - q.couchPosition1->position()), 0.1f) << "no couch yet";
  Until(t0 + 0.75 + 2 * kDt);
  EXPECT_NEAR(Shell().position().y, camAtEnd.y, 1e-3f) << "raised to the camera's height";
  // Euler angles can describe one pose as 359.9 or -0.1, so they are compared through the wrapped
  // gap rather than directly.
  EXPECT_LT(AngleGap(Shell().eulerAngles(), stage->presentEulers[size_t(game::Controller::Playstation)]), 0.05f);
  ExpectNear(q.characters[0]->position(), q.couchPosition1->position(), 1e-3f, "served customer on the couch");
  EXPECT_TRUE(bool(q.controller1) && bool(q.controller2)) << "copies in both hands";
  EXPECT_EQ(game::GameManager::gameState, game::GameState::Buttons);

  Until(t0 + 1.75 - 2 * kDt);
  EXPECT_GT(glm::length(cam.position() - q.camPos1->position()), 0.05f);
  Until(t0 + 1.75 + 2 * kDt);
  ExpectNear(cam.position(), q.camPos1->position(), 1e-3f, "FixCam");
  EXPECT_EQ(game::GameManager::gameState, game::GameState::Neutral);
  EXPECT_EQ(Obj("Managers/Audio/Done").GetComponent<eng::AudioSource>()->playCount(), soundsBefore + 1);
  // The bursts play where this first delivery camera looks.
  ExpectNear(Obj("Fireworks").transform().position(), cam.position() + cam.forward() * stage->fireworksAhead, 1e-3f,
             "bursts");

  Until(t0 + 2.75 + 0.2);
  EXPECT_GT(glm::length(cam.position() - q.camPos1->position()), 0.01f) << "the couch flight has begun";
  Until(t0 + 3.75 + 2 * kDt);
  ExpectNear(cam.position(), q.camPos2->position(), 1e-3f, "couch shot");

  Until(t0 + 6.75 - 2 * kDt);
  EXPECT_EQ(gm->currentStageIndex(), 6);
  EXPECT_FALSE(Obj("UI/Rate Panel").activeSelf());
  Until(t0 + 6.75 + 2 * kDt);
  EXPECT_EQ(gm->currentStageIndex(), 0);
  EXPECT_EQ(game::GameManager::gameState, game::GameState::SelectCharacter);
  EXPECT_TRUE(Obj("UI/Rate Panel").activeSelf());
  EXPECT_EQ(settings().GetInt("Rated", 0), 1);
  EXPECT_TRUE(Obj("UI/Payout/Coin 1").activeSelf()) << "the payout has begun";
  EXPECT_EQ(Shell().parent(), nullptr);
  EXPECT_EQ(Base().parent(), nullptr) << "shell and base both at the top level, apart";
  EXPECT_EQ(balance.text, std::to_string(money0)) << "no coin has landed yet";
  // Long enough for the whole payout: the tenth coin lands 0.2 + 0.05 * 9 + 0.5 = 1.15 s after the
  // start.
  Seconds(2.0);
  EXPECT_EQ(UserManager::instance->data.money, money0 + 10 * int(stage->coins.size()));
  EXPECT_EQ(balance.text, paid);
}

TEST_F(ButtonsTest, ThePopUpOpensOnTheFirstDeliveryOnly) {
  for (int delivery = 0; delivery < 2; ++delivery) {
    SCOPED_TRACE(delivery);
    Enter();
    ASSERT_TRUE(Press(kDone));
    Seconds(7.0);
    EXPECT_EQ(gm->currentStageIndex(), 0);
    EXPECT_EQ(Obj("UI/Rate Panel").activeSelf(), delivery == 0);
    if (delivery == 0) {
      // Without closing it, a panel left over from the first delivery would still be active in the
      // second round and look like a second opening.
      ASSERT_TRUE(Press("UI/Rate Panel/Card/Close"));
    }
    Seconds(4.0);  // the next customer comes up
  }
}

// Players get no shortcuts: without --dev (or the driver) Space pays nothing and N keeps the queue.
TEST_F(ButtonsTest, AHandBackStartedWhileTheShellIsSeatedKeepsThePickerAway) {
  gm->SelectStage(6);
  Seconds(0.3);  // lifted, not yet seated
  stage->End();  // the developer's shortcut
  // Looks at every frame, since the seating under way would otherwise bring the picker up at about
  // 1.5 s, and a check at the end alone would miss a brief appearance.
  for (int i = 0; i < 180; ++i) {
    Frames(1);
    ASSERT_FALSE(Obj("UI/6 Buttons Screen").activeSelf()) << "frame " << i << " of the hand-back";
  }
}

TEST_F(ButtonsTest, DebugKeysDoNothingForPlayers) {
  scene().input().SetDebugKeysEnabled(false);
  Seconds(0.5);
  const int money0 = UserManager::instance->data.money;
  const int stage0 = gm->currentStageIndex();
  for (const char* key : {"Space", "N", "K", "J"}) {
    Send({{"cmd", "key"}, {"key", key}, {"action", "tap"}});
    // Longer than a payout takes, so a payment wrongly started by Space would have reached the
    // balance before it is compared.
    Seconds(2.0);
  }
  EXPECT_EQ(UserManager::instance->data.money, money0);
  EXPECT_EQ(gm->currentStageIndex(), stage0);
  // The counter-check: the same tap now pays, which shows that the key does arrive and that the
  // switch was what held it back.
  scene().input().SetDebugKeysEnabled(true);
  Send({{"cmd", "key"}, {"key", "Space"}, {"action", "tap"}});
  Seconds(2.0);
  EXPECT_GT(UserManager::instance->data.money, money0);
}

// Positions of every coin picture and the balance, frame by frame, from a Space tap on.
TEST_F(ButtonsTest, SpaceStartsAPayoutThatSpreadsOutThenFliesInAndPaysTenPerLandingSavedAtOnce) {
  Seconds(0.5);
  const int money0 = UserManager::instance->data.money;
  std::vector<eng::RectTransform*> coins = stage->coins;
  ASSERT_EQ(coins.size(), 10u);
  const glm::vec3 target = stage->coinTarget->transform().position();
  const glm::vec3 start = stage->buttonPos->transform().position();
  Send({{"cmd", "key"}, {"key", "Space"}, {"action", "down"}});
  Frames(1);
  // Read after the frame that handles the key press, because the landing times below are counted
  // from the routine's start.
  const double t0 = Now();  // the routine starts in this frame's update
  Send({{"cmd", "key"}, {"key", "Space"}, {"action", "up"}});
  struct Sample {
    double t;
    int money;
    std::string stored;
    std::vector<glm::vec3> pos;
  };
  std::vector<Sample> samples;
  // The last landing is due at 1.15 s, so 1.4 s of samples cover the whole payout with some frames
  // to spare.
  while (Now() < t0 + 1.4) {
    Frames(1);
    Sample s{Now() - t0, UserManager::instance->data.money, settings().GetString("user_data", ""), {}};
    for (auto* c : coins) s.pos.push_back(c->transform().position());
    samples.push_back(s);
  }
  // Landings: coin k arrives 0.2 + 0.05 k + 0.5 s after the start, 10 coins each, stored at once.
  int landed = 0;
  for (const Sample& s : samples) {
    // Counts the coins due by this sample, k numbering them as the count goes along; one extra
    // frame is allowed for each landing. At t = 0.83, with frames shorter than 0.03 s, coins 0, 1
    // and 2 (0.70, 0.75, 0.80) are due and coin 3 (0.85) is not, so 30 is expected.
    const int expected = int(std::count_if(coins.begin(), coins.end(), [&, k = 0](auto*) mutable {
      return s.t + 1e-6 >= 0.7 + 0.05 * double(k++) + kDt;
    }));
    // The remainder is the time since the latest 0.05 s mark counted from 0.7; t = 0.81 gives
    // 0.01. Within half a frame after a mark, rounding decides whether the coin has landed, so
    // such samples are not compared.
    if (std::fabs(std::fmod(s.t - 0.7 + 1e-6, 0.05)) < kDt * 0.5 || s.t < 0.7) continue;  // skip edge frames
    EXPECT_EQ(s.money - money0, 10 * expected) << "t=" << s.t;
    EXPECT_NE(s.stored.find("\"money\":" + std::to_string(s.money)), std::string::npos) << "t=" << s.t;
    landed = expected;
  }
  // Shows that the comparisons reached the full ten coins and were not all skipped.
  EXPECT_EQ(landed, 10);
  EXPECT_EQ(UserManager::instance->data.money, money0 + 100);
  for (auto* c : coins) EXPECT_FALSE(c->gameObject().activeSelf());

  // Gives the first sample at or after t, with a small allowance for rounding, or the last sample
  // when t lies beyond them. It needs at least one sample.
  auto at = [&](double t) -> const Sample& {
    for (const Sample& s : samples) {
      if (s.t + 1e-6 >= t) return s;
    }
    return samples.back();
  };
  // The spread eases out (OutExpo): most of the way out in its first sixth, straight from the start.
  const glm::vec3 early = at(0.1).pos[9], late = at(0.2).pos[9];
  // With the spread lasting 0.6 s, OutExpo is at 1 - 2^(-10/6), about 0.69, after 0.1 s and at
  // about 0.90 after 0.2 s, a ratio near 0.76. That clears the limit of 0.7, while the gentler
  // curves do not.
  const float ratio = glm::length(early - start) / glm::length(late - start);
  EXPECT_GT(ratio, 0.7f) << "OutQuad would give 0.55, linear 0.5";
  EXPECT_LT(glm::length(late - start), 300.0f * 1.0001f);
  // The flight eases in (InExpo): coin 9 leaves at 0.65 s and has gone under a tenth of the way at 0.9 s.
  const glm::vec3 leave = at(0.65).pos[9], mid = at(0.9).pos[9];
  // 0.9 s is halfway through the 0.5 s flight, where InExpo has covered 2^-5, about 3 percent. A
  // linear flight would be at 50 percent and InQuad at 25, so both would fail.
  EXPECT_LT(glm::length(mid - leave), 0.1f * glm::length(target - leave));
}

TEST_F(ButtonsTest, AutoplayServesTwoCustomersThroughTheScreensAndReportsTheirCoins) {
  app::AutoPlayer player(game(), {.customers = 2});
  const nlohmann::ordered_json summary = player.Run();
  ASSERT_EQ(summary["ok"], true) << summary.dump(2);
  EXPECT_EQ(summary["customersServed"], 2);
  // Two customers at ten coins of 10 each. The stored money further down is the same 200, so the
  // run has to begin with an empty balance.
  EXPECT_EQ(summary["coinsEarned"], 200);
  EXPECT_EQ(summary["coins"], UserManager::instance->data.money);
  EXPECT_EQ(summary["customers"][0]["decoration"], "colour dip");
  EXPECT_EQ(summary["customers"][1]["decoration"], "pattern dip");
  for (const char* s : {"0", "1", "2", "3", "6"}) EXPECT_TRUE(summary["secondsPerStage"].contains(s)) << s;
  EXPECT_NE(settings().GetString("user_data", "").find("\"money\":200"), std::string::npos);
  EXPECT_EQ(settings().GetInt("Rated", 0), 1);
}

}  // namespace
