/*
 * Pins down when a scene calls a component's hooks and how its objects are found, destroyed and
 * copied. The hook tests add Recorder components first, call FinishBuild to bring the scene to
 * life, then step it with Frames while the recorders append to the shared log. They compare the
 * log whole, so an extra call or a swapped order fails as surely as a missing one, and they clear
 * it between phases.
 */
#include "core_fixture.h"

using eng::GameObject;

// The order is that of the AddComponent calls, not of the objects: A is created first, but b is
// added first and leads in every phase. Create and enable run as a pair per component, while start
// waits until all components have had theirs, so a start hook can rely on its neighbours being
// created.
TEST_F(SceneTest, BuildRunsCreateEnableStartInBuildOrderThenFramesUpdateAndLateUpdate) {
  GameObject& a = scene.CreateObject("A");
  GameObject& b = scene.CreateObject("B");
  b.AddComponent<Recorder>(&log, "b");
  a.AddComponent<Recorder>(&log, "a");
  EXPECT_TRUE(log.empty()) << "nothing runs while the scene is being built";
  scene.FinishBuild();
  EXPECT_EQ(log, (std::vector<std::string>{"b:create", "b:enable", "a:create", "a:enable", "b:start", "a:start"}));
  log.clear();
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"b:update", "a:update", "b:late", "a:late"}));
}

TEST_F(SceneTest, InactiveObjectsAreCreatedWhenFirstShownAndDisabledWhenHidden) {
  GameObject& parent = scene.CreateObject("P");
  GameObject& child = scene.CreateObject("C", &parent);
  child.AddComponent<Recorder>(&log, "c");
  parent.SetActive(false);
  scene.FinishBuild();
  Frames(1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());

  // Showing the parent runs create and enable inside the call, before any frame. Start is held
  // back to the next frame, where it comes just ahead of the first update.
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c:create", "c:enable"}));
  log.clear();
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"c:start", "c:update", "c:late"}));
  log.clear();
  parent.SetActive(false);
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c:disable", "c:enable"})) << "create and start run once only";
}

TEST_F(SceneTest, DisabledComponentGetsNoUpdatesAndReEnableDoesNotStartAgain) {
  GameObject& a = scene.CreateObject("A");
  Recorder& r = a.AddComponent<Recorder>(&log, "a");
  scene.FinishBuild();
  Frames(1);
  log.clear();
  // The disable and enable entries come from the calls themselves; the two frames between them add
  // nothing.
  r.SetEnabled(false);
  Frames(2);
  r.SetEnabled(true);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:disable", "a:enable", "a:update", "a:late"}));
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrameAndHandlesStopResolving) {
  GameObject& a = scene.CreateObject("A");
  GameObject& kid = scene.CreateObject("K", &a);
  kid.AddComponent<Recorder>(&log, "k");
  // Handles are taken while the objects live, because the references a and kid dangle once the
  // frame has ended.
  const eng::ObjectHandle ha = a.handle(), hk = kid.handle();
  scene.FinishBuild();
  log.clear();
  scene.Destroy(a);
  EXPECT_EQ(scene.Get(ha), &a) << "still there until the frame ends";
  Frames(1);
  // Destroying the parent takes the child along, yet the child still gets its full last frame:
  // update and late come before disable and destroy.
  EXPECT_EQ(log, (std::vector<std::string>{"k:update", "k:late", "k:disable", "k:destroy"}));
  EXPECT_EQ(scene.Get(ha), nullptr);
  EXPECT_EQ(scene.Get(hk), nullptr);
  EXPECT_EQ(scene.Find("A"), nullptr);
  // The freed slot is reused with a new generation: the old handle still resolves to nothing.
  GameObject& b = scene.CreateObject("B");
  EXPECT_EQ(scene.Get(ha), nullptr);
  EXPECT_EQ(scene.Get(b.handle()), &b);
}

TEST_F(SceneTest, PathsNameObjectsAndDuplicateSiblingNamesAreMadeUnique) {
  GameObject& a = scene.CreateObject("Root");
  GameObject& b = scene.CreateObject("Child", &a);
  GameObject& c = scene.CreateObject("Child", &a);
  GameObject& d = scene.CreateObject("Leaf", &b);
  EXPECT_EQ(d.Path(), "Root/Child/Leaf");
  EXPECT_EQ(c.name(), "Child (1)");
  EXPECT_EQ(scene.Find("Root/Child/Leaf"), &d);
  EXPECT_EQ(scene.Find("Root/Child (1)"), &c);
  EXPECT_EQ(scene.Find("Root/Nope"), nullptr);
  EXPECT_EQ(scene.Find(""), nullptr);
}

namespace {
class Counter : public eng::Cloneable<Counter> {
 public:
  int value = 0;
  int creates = 0;
 protected:
  void OnCreate() override { ++creates; }
};
}  // namespace

TEST_F(SceneTest, InstantiateCopiesSubtreePlacementAndCloneableComponents) {
  GameObject& src = scene.CreateObject("Model");
  src.transform().SetLocalPosition({1, 2, 3});
  GameObject& part = scene.CreateObject("Part", &src);
  part.transform().SetLocalScale({2, 2, 2});
  part.AddComponent<Counter>().value = 7;
  part.AddComponent<Recorder>(&log, "not-copied");
  GameObject& holder = scene.CreateObject("Hand");
  holder.transform().SetPosition({10, 0, 0});
  scene.FinishBuild();

  GameObject& copy = scene.Instantiate(src, &holder);
  EXPECT_EQ(copy.Path(), "Hand/Model");
  EXPECT_EQ(copy.transform().localPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(copy.transform().position(), glm::vec3(11, 2, 3));
  GameObject* copiedPart = copy.FindChild("Part");
  ASSERT_NE(copiedPart, nullptr);
  ASSERT_NE(copiedPart->GetComponent<Counter>(), nullptr);
  EXPECT_EQ(copiedPart->GetComponent<Counter>()->value, 7);
  // OnCreate ran once on the source, so its count is 1; the copy takes over that 1 and its own
  // OnCreate makes it 2. It has run by the time Instantiate returns, as no frame passes in
  // between.
  EXPECT_EQ(copiedPart->GetComponent<Counter>()->creates, part.GetComponent<Counter>()->creates + 1)
      << "the copy starts from the source's fields and gets its own OnCreate";
  EXPECT_EQ(copiedPart->GetComponent<Recorder>(), nullptr);
}
