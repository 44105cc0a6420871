// The customer queue driven in the real scene: walk timings, the line's order after a move, onDone,
// the couch scene with its hand copies, FixCam and the debug keys.
#include <cmath>

#include "customers_fixture.h"
#include "engine/core/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

using customers::CharacterQueue;
using game::Controller;

namespace {

// The queue as the stage left it at start-up: enabled, everyone in place, the first customer's
// choices shown.
class QueueTest : public CustomersTest {
 protected:
  void SetUp() override {
    CustomersTest::SetUp();
    Seconds(0.5);
    // Looked up by name, so people[i] stays the same customer for the whole test, while
    // queue->characters is reordered by a move.
    for (int i = 0; i < 4; ++i) people[i] = &Obj("Customers/Customer " + std::to_string(i + 1)).transform();
  }
  eng::Transform* people[4] = {};
};

float Distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b); }

}  // namespace

TEST_F(QueueTest, TheWalkTurnsAt1_4LeavesAt1_8AndTheOthersMoveUpFrom2_8To3_8) {
  eng::Transform& leaver = *people[0];
  eng::Transform& next = *people[1];
  eng::Animator& leaverAnim = *leaver.gameObject().GetComponent<eng::Animator>();
  eng::Animator& nextAnim = *next.gameObject().GetComponent<eng::Animator>();
  const glm::quat inLine = leaver.rotation();
  const glm::vec3 nextStart = next.position();
  int done = 0;
  queue->onDone.push_back([&done] { ++done; });

  const double t0 = Now();
  // One move runs for 3.8 s: the front customer turns and walks off, then the others step up
  // during the last second. The loop samples after every frame and runs to 4.5 s, so a late event
  // is still recorded and shows up as a wrong time.
  queue->MoveForward();
  // -1 means not seen yet. It keeps the first sighting of each event, and an event that never
  // happens fails the comparison below with -1.
  double turn = -1, walkOff = -1, moveUp = -1, arrive = -1, shifted = -1;
  while (Now() - t0 < 4.5) {
    Frames(1);
    const double t = Now() - t0;
    // The turn counts as begun once the rotation has left the starting one by about half a degree.
    if (turn < 0 && std::fabs(glm::dot(leaver.rotation(), inLine)) < 0.99999f) turn = t;
    if (walkOff < 0 && leaverAnim.GetBool("Walking")) walkOff = t;
    if (moveUp < 0 && Distance(next.position(), nextStart) > 1e-4f) moveUp = t;
    if (arrive < 0 && Distance(next.position(), queue->positions[0]->position()) < 1e-4f) arrive = t;
    // The list is reordered only on arrival, so until 3.8 s characters[0] is still the one who is
    // leaving.
    if (shifted < 0 && queue->characters[0] == &next) shifted = t;
  }
  // Each event lands within two frames of its time (a tween starts in the frame after it is made).
  const double tol = 2.5 * kDt;
  struct Row {
    const char* what;
    double at, expected;
  } rows[] = {{"turn", turn, 1.4}, {"walk-off", walkOff, 1.8}, {"move-up", moveUp, 2.8}, {"arrival", arrive, 3.8},
              {"shift", shifted, 3.8}};
  for (const Row& r : rows) EXPECT_NEAR(r.at, r.expected, tol) << r.what;
  EXPECT_FALSE(leaverAnim.GetBool("Walking"));
  EXPECT_FALSE(nextAnim.GetBool("Walking"));
  // A single move calls the listener twice.
  EXPECT_EQ(done, 2);
}

TEST_F(QueueTest, AfterOneMoveTheLineReadsBCDAWithATheBackAndEveryListInStep) {
  int done = 0;
  eng::Transform* frontSeenByListener = nullptr;
  queue->onDone.push_back([&] {
    ++done;
    // Overwritten by each call, so it ends up holding what the last one saw.
    frontSeenByListener = queue->characters[0];
  });
  queue->MoveForward();
  Seconds(4.2);
  ASSERT_EQ(queue->characters.size(), 4u);
  // order[k] is the original index of the customer now in place k: the second one leads and the
  // first is at the back.
  const int order[4] = {1, 2, 3, 0};
  for (size_t k = 0; k < 4; ++k) {
    eng::Transform* c = people[order[k]];
    EXPECT_EQ(queue->characters[k], c) << k;
    // Animators and hands are separate lists matched to the characters by index. If one were not
    // shifted along, a customer would be animated or handed a controller in another's place.
    EXPECT_EQ(queue->animators[k], c->gameObject().GetComponent<eng::Animator>()) << k;
    EXPECT_TRUE(queue->handPositions[k]->IsChildOf(*c)) << k;
    EXPECT_LT(Distance(c->position(), queue->positions[k]->position()), 1e-4f) << k;
    EXPECT_LT(AngleGap(c->eulerAngles().y, 90.0f), 0.01f) << k;
  }
  EXPECT_EQ(done, 2);
  // onDone runs after the shift: its listeners see the new front customer.
  EXPECT_EQ(frontSeenByListener, people[1]);
}

TEST_F(QueueTest, TheCouchSceneSeatsTheServedAndTheLastCustomerWithCopiesAndThumbsUpOnArrival) {
  gm->SetController(Controller::Playstation);
  Frames(1);  // the shown shell starts (its paint surface goes into its material)
  // The player chose red buttons and painted the shell.
  eng::MeshRenderer& base = *gm->playStationBase->GetComponent<eng::MeshRenderer>();
  base.material(0).SetColor("_Color", {1, 0, 0, 1});
  eng::MeshRenderer& shell = *gm->playStation->GetComponent<eng::MeshRenderer>();
  shell.material(0).SetColor({0.2f, 0.4f, 0.9f, 1.0f});

  eng::Animator& firstAnim = *queue->animators.front();
  eng::Animator& lastAnim = *queue->animators.back();
  // Start-up may already have fired triggers, so the test counts from here.
  const int firstTriggers = firstAnim.triggerCount(), lastTriggers = lastAnim.triggerCount();
  const glm::vec3 camBefore = camera->position();
  queue->SetFirstAndLastToCouch();
  Frames(1);

  eng::Transform& first = *people[0];
  eng::Transform& last = *people[3];
  EXPECT_LT(Distance(first.position(), queue->couchPosition1->position()), 1e-4f);
  EXPECT_LT(Distance(last.position(), queue->couchPosition2->position()), 1e-4f);
  // AngleGap is needed because -40 can read back as 320: the difference of 360 wraps to 0.
  EXPECT_LT(AngleGap(first.localEulerAngles().y, -40.0f), 0.01f);
  EXPECT_LT(AngleGap(last.localEulerAngles().y, 40.0f), 0.01f);
  EXPECT_EQ(last.localScale(), glm::vec3(-1, 1, 1));
  EXPECT_EQ(firstAnim.triggerCount(), firstTriggers + 1);  // "Sit"
  EXPECT_EQ(lastAnim.triggerCount(), lastTriggers + 1);

  // The queue keeps handles to the copies, so they are resolved through the scene, and a destroyed
  // copy comes back as null.
  eng::GameObject* c1 = scene().Get(queue->controller1);
  eng::GameObject* c2 = scene().Get(queue->controller2);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c1->transform().parent(), queue->handPositions.front());
  EXPECT_EQ(c2->transform().parent(), queue->handPositions.back());
  // The fit table is indexed by the controller's enum value.
  const customers::HandFit& fit = queue->handFits[size_t(Controller::Playstation)];
  for (eng::GameObject* c : {c1, c2}) {
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(c->transform().localScale(), fit.localScale);
    EXPECT_EQ(c->transform().localPosition(), fit.localPosition);
    const eng::MeshRenderer* r = c->GetComponentInChildren<eng::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // The copy must show the same painted texture as the shell and not a blank one; the tint is
    // checked separately below.
    EXPECT_EQ(r->sharedMaterial(0).mainTexture(), shell.sharedMaterial(0).mainTexture());
    EXPECT_EQ(r->sharedMaterial(0).color(), glm::vec4(0.2f, 0.4f, 0.9f, 1.0f));
    // The copy's base shows the chosen buttons.
    const eng::MeshRenderer* b = c->FindChild("Base")->GetComponent<eng::MeshRenderer>();
    EXPECT_EQ(b->sharedMaterial(0).GetColor("_Color"), glm::vec4(1, 0, 0, 1));
  }

  // The camera waits 2 s, then flies for 1 s; the thumbs-up comes when it has arrived.
  Seconds(1.9);
  EXPECT_LT(Distance(camera->position(), camBefore), 1e-4f);
  Seconds(1.0);
  // About 2.9 s in, the camera is still flying, so only the first trigger has fired. The next 0.2
  // s carry the scene past the 3 s mark.
  EXPECT_EQ(firstAnim.triggerCount(), firstTriggers + 1);
  Seconds(0.2);
  EXPECT_LT(Distance(camera->position(), queue->camPos2->position()), 1e-3f);
  EXPECT_EQ(firstAnim.triggerCount(), firstTriggers + 2);  // "Thumb"
  EXPECT_EQ(lastAnim.triggerCount(), lastTriggers + 2);

  // The next enabling puts everyone back and drops the copies; the mirrored scale stays.
  queue->SetEnabled(false);
  queue->SetEnabled(true);
  // Destroyed objects go at the end of a frame, so the handles stop resolving only after this one.
  Frames(1);
  EXPECT_EQ(scene().Get(queue->controller1), nullptr);
  EXPECT_EQ(scene().Get(queue->controller2), nullptr);
  EXPECT_LT(Distance(first.position(), queue->positions[0]->position()), 1e-4f);
  EXPECT_LT(Distance(last.position(), queue->positions[3]->position()), 1e-4f);
  EXPECT_EQ(last.localScale(), glm::vec3(-1, 1, 1));
}

TEST_F(QueueTest, HandCopiesTakeEachModelsFitFromTheTable) {
  for (Controller m : {Controller::XBox, Controller::Playstation, Controller::NintendoSwitch}) {
    // Gives each model values of its own, so a fit taken from the wrong row shows. For m = 1 the
    // scale is 0.1 + 0.1 * 1 = 0.2, the yaw -90 and the height 0.01.
    queue->handFits[size_t(m)] = {.localScale = glm::vec3(0.1f + 0.1f * float(m)),
                                  .localEuler = {0, m == Controller::XBox ? 0.0f : -90.0f, 0},
                                  .localPosition = {0, 0.01f * float(m), 0}};
  }
  for (Controller m : {Controller::XBox, Controller::Playstation, Controller::NintendoSwitch}) {
    gm->SetController(m);
    // Called three times without enabling the queue anew in between, so each call has to clear
    // away the copies of the one before.
    queue->SetFirstAndLastToCouch();
    Frames(1);
    eng::GameObject* c1 = scene().Get(queue->controller1);
    ASSERT_NE(c1, nullptr);
    const customers::HandFit& fit = queue->handFits[size_t(m)];
    EXPECT_EQ(c1->transform().localScale(), fit.localScale) << int(m);
    EXPECT_LT(AngleGap(c1->transform().localEulerAngles().y, fit.localEuler.y), 0.01f) << int(m);
    EXPECT_EQ(c1->transform().localPosition(), fit.localPosition) << int(m);
  }
  // A second couch scene replaced the copies instead of piling them up.
  int copies = 0;
  // Counts the children of all hands, which works as long as nothing else hangs there. Copies left
  // over from the earlier rounds would bring the total to 4 or 6.
  for (eng::Transform* h : queue->handPositions) copies += int(h->children().size());
  EXPECT_EQ(copies, 2);
}

TEST_F(QueueTest, FixCamPutsTheCameraAtOnceAndTheDebugKeysWorkOnlyWhileEnabled) {
  queue->FixCam();
  // No frame has run since FixCam, so the camera must have jumped and not started a flight.
  EXPECT_LT(Distance(camera->position(), queue->camPos1->position()), 1e-5f);
  EXPECT_LT(AngleGap(camera->eulerAngles().y, queue->camPos1->eulerAngles().y), 0.01f);

  eng::Transform* front = queue->characters[0];
  // The key is down for one frame and then released, so it counts as a single press; 4.2 s then
  // cover the whole move.
  scene().input().FeedKey("N", true);
  Frames(1);
  scene().input().FeedKey("N", false);
  Seconds(4.2);
  EXPECT_NE(queue->characters[0], front);

  queue->SetEnabled(false);
  // Read again, because the move above put another customer in front.
  front = queue->characters[0];
  scene().input().FeedKey("Space", true);
  scene().input().FeedKey("N", true);
  Frames(1);
  scene().input().FeedKey("Space", false);
  scene().input().FeedKey("N", false);
  Seconds(4.2);
  EXPECT_EQ(queue->characters[0], front);
  // Space would start the couch scene and leave a copy here; N would have changed the front
  // customer checked above.
  EXPECT_EQ(scene().Get(queue->controller1), nullptr);
}
