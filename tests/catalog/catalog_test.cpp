// The engine's content catalogue: delivery order and pacing, completion, failures, manifests, release.
#include "engine/platform/catalog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/scene.h"
#include "engine/ui/catalog_images.h"
#include "tests/catalog/catalog_fixture.h"

namespace {

using catalog_test::LogCapture;
using catalog_test::ScratchFolder;

// A test kind: a text file becomes its text; a file starting with "throw" makes the decoder throw.
void RegisterNotes(eng::Catalog& c) {
  // The decoder can fail in two ways, by throwing or by returning null with a text in error; the
  // catalogue must turn both into a skipped item.
  c.RegisterKind<std::string>("note",
                              [](const eng::CatalogSource& s, std::string& error) -> std::shared_ptr<std::string> {
                                // rfind with position 0 can match only at the very start, so this
                                // is a prefix test.
                                if (s.text().rfind("throw", 0) == 0) throw std::runtime_error("bad note");
                                if (s.text().empty()) {
                                  error = "empty note";
                                  return nullptr;
                                }
                                return std::make_shared<std::string>(s.text());
                              });
}

eng::ManifestItem Item(std::string kind, std::string file, std::vector<std::string> labels) {
  return {std::move(kind), std::move(file), std::move(labels)};
}

// Records what a load delivered and when, frame by frame.
struct Recorder {
  std::vector<std::string> events;  // "item:<text>" or "done"
  std::vector<int> perFrame;
  // The returned callbacks keep a pointer to this recorder, so it has to outlive any load that may
  // still call them.
  std::function<void(const std::shared_ptr<std::string>&)> OnItem() {
    return [this](const std::shared_ptr<std::string>& s) { events.push_back("item:" + *s); };
  }
  std::function<void()> OnDone() {
    return [this] { events.push_back("done"); };
  }
};

struct NotesFixture : ::testing::Test {
  ScratchFolder dir;
  eng::Catalog catalog{eng::CatalogDesc{.itemsPerFrame = 2, .backgroundDecode = false}};
  NotesFixture() {
    RegisterNotes(catalog);
    // Each note contains its own name, so a delivered text tells which file it came from.
    for (const char* n : {"a", "b", "c", "d"}) dir.Write(std::string("notes/") + n + ".txt", n);
    // Note d sits between a and b but lacks the label "abc", so a load of "abc" has to step over
    // it. Note b carries both labels and is shared between their loads.
    catalog.SetManifest({{Item("note", "notes/a.txt", {"abc"}), Item("note", "notes/d.txt", {"other"}),
                          Item("note", "notes/b.txt", {"abc", "other"}), Item("note", "notes/c.txt", {"abc"})}},
                        dir.root(), "test manifest");
  }
  // Pumps until no load is left (at most `limit` frames); returns the frames it took.
  int PumpAll(int limit = 100) {
    int frames = 0;
    // The limit keeps a load that never finishes from hanging the run; the caller's own
    // expectations then fail instead.
    while (catalog.loadsInFlight() > 0 && frames < limit) {
      catalog.Pump();
      ++frames;
    }
    return frames;
  }
};

TEST_F(NotesFixture, ALabelWithThreeItemsDeliversThemInOrderOverFramesThenCompletesOnce) {
  Recorder rec;
  eng::CatalogLoad load = catalog.LoadAll<std::string>("note", "abc", rec.OnItem());
  // Attaching the completion after LoadAll loses nothing, because a load makes no progress before
  // the next pump.
  load.OnCompleted(rec.OnDone());
  EXPECT_TRUE(rec.events.empty()) << "nothing is delivered inside the load call";

  catalog.Pump();  // two items per frame
  EXPECT_EQ(rec.events, (std::vector<std::string>{"item:a", "item:b"}));
  catalog.Pump();
  // The last item and the completion come in the same frame: three items at two per frame take two
  // pumps, not three.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"item:a", "item:b", "item:c", "done"}));
  catalog.Pump();
  EXPECT_EQ(rec.events.size(), 4u) << "the completion runs once";
  EXPECT_TRUE(load.done());
  EXPECT_EQ(load.delivered(), 3u);
  EXPECT_EQ(load.skipped(), 0u);
}

TEST_F(NotesFixture, ALabelWithNoItemsDeliversOnlyTheCompletionOnALaterFrame) {
  Recorder rec;
  // The returned handle is dropped at the end of this statement, and the load must still run to
  // its completion.
  catalog.LoadAll<std::string>("note", "nothing-has-this", rec.OnItem()).OnCompleted(rec.OnDone());
  EXPECT_TRUE(rec.events.empty());
  // Even with nothing to deliver the completion waits for a pump, so a caller never sees it run
  // inside its own load call.
  catalog.Pump();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"done"}));
  // A completion attached after the load finished runs at once.
  eng::CatalogLoad late = catalog.LoadAll<std::string>("note", "nothing-has-this", rec.OnItem());
  catalog.Pump();
  // No pump follows, so the second "done" can only come from this call itself.
  late.OnCompleted(rec.OnDone());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"done", "done"}));
}

TEST_F(NotesFixture, LoadingTwiceDeliversTwiceAndSharesTheItems) {
  std::vector<std::shared_ptr<std::string>> list;
  int done = 0;
  auto append = [&](const std::shared_ptr<std::string>& s) { list.push_back(s); };
  catalog.LoadAll<std::string>("note", "abc", append).OnCompleted([&] { ++done; });
  catalog.LoadAll<std::string>("note", "abc", append).OnCompleted([&] { ++done; });
  // Both loads are in flight together. They are served in the order they were started, which gives
  // a, b, c, a, b, c and puts equal items three places apart.
  PumpAll();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(done, 2);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(*list[i], std::string(1, "abc"[i]));
    // This compares pointers, not texts: both loads must hand out the same object.
    EXPECT_EQ(list[i], list[i + 3]) << "the second load reuses the item the catalogue holds";
  }
  // A load started from a completion handler is served too.
  catalog.LoadAll<std::string>("note", "other", append).OnCompleted([&] {
    // This handler runs inside a pump. The new load is already in flight when that pump returns,
    // so the loop in PumpAll sees it and carries on.
    ++done;
    catalog.LoadAll<std::string>("note", "abc", append).OnCompleted([&] { ++done; });
  });
  PumpAll();
  EXPECT_EQ(done, 4);
  // Six items from before, two for "other" (d and b) and three for the nested "abc" make 11.
  EXPECT_EQ(list.size(), 11u);
}

TEST_F(NotesFixture, ReleaseDropsTheCatalogueHoldButDeliveredItemsStayUsable) {
  std::vector<std::shared_ptr<std::string>> list;
  auto append = [&](const std::shared_ptr<std::string>& s) { list.push_back(s); };
  catalog.LoadAll<std::string>("note", "abc", append);
  PumpAll();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(catalog.cachedCount(), 3u);
  // A weak pointer watches the first item without keeping it alive.
  std::weak_ptr<std::string> watch = list[0];

  catalog.Release("abc");
  EXPECT_EQ(catalog.cachedCount(), 0u);
  EXPECT_EQ(*list[0], "a");
  EXPECT_EQ(*list[2], "c");

  // Loaded again after the release: decoded afresh, the old items untouched.
  catalog.LoadAll<std::string>("note", "abc", append);
  PumpAll();
  ASSERT_EQ(list.size(), 6u);
  // The list still holds the old item, so its address cannot have been reused; a different pointer
  // proves a new decode.
  EXPECT_NE(list[3], list[0]);
  EXPECT_EQ(*list[3], "a");
  // Since the first release the list has been the only holder of the watched item, so clearing it
  // frees that item. The second copy is also held by the catalogue until the release below.
  list.clear();
  catalog.Release("abc");
  EXPECT_TRUE(watch.expired()) << "once the last holder lets go the item is freed";
}

TEST_F(NotesFixture, BrokenItemsAreLoggedWithTheirFileAndSkipped) {
  dir.Write("notes/empty.txt", "");
  dir.Write("notes/throws.txt", "throw please");
  // Replaces the fixture's manifest. The good notes a and b stand at both ends, so b arrives only
  // if the three failures between them do not stop the load.
  catalog.SetManifest({{Item("note", "notes/a.txt", {"mix"}), Item("note", "notes/missing.txt", {"mix"}),
                        Item("note", "notes/empty.txt", {"mix"}), Item("note", "notes/throws.txt", {"mix"}),
                        Item("note", "notes/b.txt", {"mix"})}},
                      dir.root(), "test manifest");
  LogCapture log;
  Recorder rec;
  eng::CatalogLoad load = catalog.LoadAll<std::string>("note", "mix", rec.OnItem());
  load.OnCompleted(rec.OnDone());
  PumpAll();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"item:a", "item:b", "done"}));
  // Two delivered and three skipped account for all five entries.
  EXPECT_EQ(load.skipped(), 3u);
  EXPECT_NE(log.Find({"notes/missing.txt", "cannot open", "skipped"}), "");
  EXPECT_NE(log.Find({"notes/empty.txt", "empty note"}), "");
  EXPECT_NE(log.Find({"notes/throws.txt", "bad note"}), "");
}

TEST_F(NotesFixture, DestroyingTheCatalogueDropsUnfinishedLoadsAndItsFrameHook) {
  // The scene is declared outside the block and outlives the catalogue, so a frame hook left
  // behind would be called on a destroyed object by the steps below.
  eng::Scene scene;
  Recorder rec;
  {
    // With a background decode the worker may be in the middle of a note when the block ends, and
    // destruction has to cope with that.
    eng::Catalog local{eng::CatalogDesc{.itemsPerFrame = 1, .backgroundDecode = true}};
    RegisterNotes(local);
    local.SetManifest(catalog.manifest(), dir.root(), "copy");
    local.Attach(scene);
    local.LoadAll<std::string>("note", "abc", rec.OnItem()).OnCompleted(rec.OnDone());
  }
  // The first frame comes only after the catalogue is gone, so an event of any kind would mean
  // that something of it survived.
  scene.FinishBuild();
  for (int i = 0; i < 5; ++i) scene.Step(1.0 / 60.0);
  EXPECT_TRUE(rec.events.empty());
}

TEST(Catalog, BackgroundDecodingDeliversOnTheFrameInOrderAndPaced) {
  ScratchFolder dir;
  eng::Manifest m;
  for (int i = 0; i < 12; ++i) {
    const std::string file = "pics/p" + std::to_string(i) + ".png";
    // The red value is the picture's index, which lets the order be checked from the pixels as
    // well as from the name.
    dir.WritePng(file, 64, 64, eng::Rgba8{uint8_t(i), 0, 0, 255});
    m.items.push_back(Item("texture", file, {"pics"}));
  }
  eng::Scene scene;
  eng::Catalog catalog{eng::CatalogDesc{.itemsPerFrame = 3}};
  eng::RegisterImageKinds(catalog);
  catalog.SetManifest(m, dir.root(), "test manifest");
  catalog.Attach(scene);
  scene.FinishBuild();

  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::shared_ptr<eng::Texture>> list;
  std::vector<size_t> sizeAtFrame;
  bool done = false;
  catalog
      .LoadAll<eng::Texture>("texture", "pics",
                             [&](const std::shared_ptr<eng::Texture>& t) {
                               // Decoding may happen on a worker, but the callback must run on the
                               // thread that steps the scene; that is why it can push to the list
                               // without a lock.
                               EXPECT_EQ(std::this_thread::get_id(), mainThread);
                               list.push_back(t);
                             })
      .OnCompleted([&] { done = true; });
  // How many frames this takes depends on the worker, so the loop runs until done, with a cap. The
  // short sleep gives the worker time to get on.
  for (int frame = 0; frame < 2000 && !done; ++frame) {
    scene.Step(1.0 / 60.0);
    sizeAtFrame.push_back(list.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(done);
  ASSERT_EQ(list.size(), 12u);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->cpu()->At(0, 0).r, i) << "delivery follows the manifest";
    EXPECT_EQ(list[i]->name, "pics/p" + std::to_string(i) + ".png");
  }
  size_t before = 0;
  for (size_t n : sizeAtFrame) {
    // The subtraction is unsigned but cannot wrap, since the list only grows.
    EXPECT_LE(n - before, 3u) << "no more than itemsPerFrame in one frame";
    before = n;
  }
}

// Frame by frame, what a run of loads delivered: two loads that share an item, one started a frame
// after the other, with decodes that take a while ("slow" notes) and one that fails.
std::vector<std::string> DeliverySchedule(const eng::CatalogDesc& desc) {
  ScratchFolder dir;
  eng::Catalog catalog{desc};
  catalog.RegisterKind<std::string>(
      "note", [](const eng::CatalogSource& s, std::string& error) -> std::shared_ptr<std::string> {
        // The pumping loop below never waits, so 15 ms is long enough for the frames to run ahead
        // of a background worker.
        if (s.text().rfind("slow", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
        if (s.text() == "bad") {
          error = "bad note";
          return nullptr;
        }
        return std::make_shared<std::string>(s.text());
      });
  eng::Manifest m;
  const char* notes[] = {"slow 1", "a", "slow 2", "bad", "b", "slow 3", "c"};
  for (int i = 0; i < 7; ++i) {
    const std::string file = "notes/" + std::to_string(i) + ".txt";
    dir.Write(file, notes[i]);
    // The label "first" gets entries 0 to 3 and 6, and "second" gets 2, 4, 5 and 6. Entries 2 and
    // 6, "slow 2" and "c", are therefore in both loads.
    m.items.push_back(Item("note", file,
                           i == 2 || i == 6 ? std::vector<std::string>{"first", "second"}
                                            : std::vector<std::string>{i < 4 ? "first" : "second"}));
  }
  catalog.SetManifest(m, dir.root(), "test manifest");
  LogCapture quiet;
  std::vector<std::string> frames;
  std::string now;
  // The label is captured by value because this parameter is gone by the time the callbacks run in
  // a later pump.
  auto load = [&](const char* label) {
    catalog
        .LoadAll<std::string>(
            "note", label,
            [&, label](const std::shared_ptr<std::string>& s) { now += std::string(label) + ":" + *s + " "; })
        .OnCompleted([&, label] { now += std::string(label) + ":done "; });
  };
  load("first");
  for (int frame = 0; frame < 8; ++frame) {
    // The second load joins before the pump of frame 1, while the first still has items to
    // deliver.
    if (frame == 1) load("second");
    catalog.Pump();
    // A frame without deliveries adds an empty string, so the position in the vector is always the
    // frame number.
    frames.push_back(now);
    now.clear();
  }
  return frames;
}

TEST(Catalog, FrameLockedDeliveryFollowsTheFrameCountNotTheWorkersSpeed) {
  // The worker is far slower than the frames here; frame-locked, every item still comes in the frame an
  // inline decode gives it, and a second run gives the same frames again.
  const std::vector<std::string> inline_ = DeliverySchedule({.itemsPerFrame = 2, .backgroundDecode = false});
  const std::vector<std::string> locked = DeliverySchedule({.itemsPerFrame = 2, .frameLocked = true});
  EXPECT_EQ(locked, inline_);
  EXPECT_EQ(DeliverySchedule({.itemsPerFrame = 2, .frameLocked = true}), inline_);
  // The first frame has two items, the slow one among them, so the reference itself is pinned and
  // not just compared with the other runs.
  EXPECT_EQ(inline_[0], "first:slow 1 first:a ");
  // An empty last frame shows that eight frames were enough for both loads to finish, so the
  // comparisons cover the whole schedule.
  EXPECT_EQ(inline_.back(), "");
}

TEST(Catalog, PicturesDecodeAsTexturesAndSpritesAndCorruptOnesAreSkipped) {
  ScratchFolder dir;
  dir.WritePng("a.png", 4, 2, {10, 20, 30, 255});
  // It starts like a PNG and then holds plain text, so the file opens and the failure has to come
  // from decoding.
  dir.Write("broken.png", "\x89PNG\r\n\x1a\n but not really");
  eng::Catalog catalog{eng::CatalogDesc{.backgroundDecode = false}};
  eng::RegisterImageKinds(catalog);
  // The same picture is listed under one label as a sprite and as a texture. A load asks for kind
  // and label together, so each list gets just its own entry.
  catalog.SetManifest(
      {{Item("sprite", "a.png", {"s"}), Item("sprite", "broken.png", {"s"}), Item("texture", "a.png", {"s"})}},
      dir.root(), "test manifest");
  LogCapture log;
  std::vector<eng::Sprite> sprites;
  std::vector<std::shared_ptr<eng::Texture>> textures;
  catalog.LoadAll<eng::Sprite>("sprite", "s", [&](const std::shared_ptr<eng::Sprite>& s) { sprites.push_back(*s); });
  catalog.LoadAll<eng::Texture>("texture", "s", [&](const std::shared_ptr<eng::Texture>& t) { textures.push_back(t); });
  for (int i = 0; i < 5; ++i) catalog.Pump();
  ASSERT_EQ(sprites.size(), 1u);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(sprites[0].texture->width(), 4);
  // One file, two wrap modes: the sprite clamps and the texture repeats, so the kind and not the
  // file decides how the texture is set up.
  EXPECT_EQ(sprites[0].texture->desc().wrap, eng::TextureWrap::Clamp);
  EXPECT_EQ(textures[0]->desc().wrap, eng::TextureWrap::Repeat);
  // In a picture of 4 by 2 this is the last pixel, so the whole image must have been read.
  EXPECT_EQ(textures[0]->cpu()->At(3, 1), (eng::Rgba8{10, 20, 30, 255}));
  EXPECT_NE(log.Find({"broken.png", "sprite", "skipped"}), "");
}

TEST(CatalogManifest, FaultyManifestsAreLoggedAndTheRestLoads) {
  ScratchFolder dir;
  dir.Write("n/a.txt", "a");
  dir.Write("n/b.txt", "b");
  struct Case {
    const char* name;
    std::string text;  // empty: no manifest file at all
    std::vector<std::string> expected;
    std::vector<std::string> logged;
  };
  // In the last case entries 0 to 3 are a bare number, one without a kind, one whose labels are a
  // string, and one with a number among its labels. Entry 4 is good and entry 5 repeats it. Only a
  // single "a" may arrive, so one bad label drops the whole entry. Positions in messages count
  // from 0.
  const std::vector<Case> cases = {
      {"not JSON", R"({"items": [{"kind": "note", )", {}, {"catalog.json", "not valid JSON"}},
      {"no items", R"({"things": []})", {}, {"catalog.json", "\"items\" must be an array"}},
      {"missing manifest", "", {}, {"catalog.json", "cannot open the manifest"}},
      {"unknown kind",
       R"({"items": [{"kind": "note", "file": "n/a.txt", "labels": ["l"]},
                     {"kind": "hologram", "file": "n/x.holo", "labels": ["l"]},
                     {"kind": "note", "file": "n/b.txt", "labels": ["l"]}]})",
       {"a", "b"},
       {"catalog.json", "n/x.holo", "unknown kind \"hologram\""}},
      {"path leaving the folder",
       R"({"items": [{"kind": "note", "file": "../../etc/passwd", "labels": ["l"]},
                     {"kind": "note", "file": "n/b.txt", "labels": ["l"]}]})",
       {"b"},
       {"catalog.json", "item 0", "inside the catalogue folder"}},
      {"entry faults",
       R"({"items": [7, {"file": "n/a.txt", "labels": ["l"]}, {"kind": "note", "file": "n/a.txt", "labels": "l"},
                     {"kind": "note", "file": "n/b.txt", "labels": ["l", 3]},
                     {"kind": "note", "file": "n/a.txt", "labels": ["l"]},
                     {"kind": "note", "file": "n/a.txt", "labels": ["l"]}]})",
       {"a"},
       {"catalog.json", "item 5 (n/a.txt)", "listed twice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's manifest; otherwise the "missing manifest" case would read the
    // text of the one before it. Removing a file that does not exist is not an error, which covers
    // the first round.
    std::filesystem::remove(dir.At("catalog.json"));
    if (!c.text.empty()) dir.Write("catalog.json", c.text);
    eng::Catalog catalog{eng::CatalogDesc{.backgroundDecode = false}};
    RegisterNotes(catalog);
    LogCapture log;
    catalog.OpenManifest(dir.At("catalog.json"));
    EXPECT_NE(log.Find(c.logged), "") << "log: " << (log.lines.empty() ? "" : log.lines[0]);
    std::vector<std::string> got;
    bool done = false;
    // The load is made even when the manifest could not be read: it must still complete, with
    // nothing delivered, so a caller waiting for it is not left hanging.
    catalog.LoadAll<std::string>("note", "l", [&](const std::shared_ptr<std::string>& s) { got.push_back(*s); })
        .OnCompleted([&] { done = true; });
    for (int i = 0; i < 5; ++i) catalog.Pump();
    EXPECT_TRUE(done);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(CatalogManifest, CatalogPathsStayInsideTheFolder) {
  // Two dots inside a longer name are fine, as in "a..b/c"; what is refused is a whole segment of
  // dots. "a/./b" would stay inside the folder but is refused as well, as are doubled or trailing
  // slashes, backslashes and line breaks.
  for (const char* ok : {"a.png", "content/stickers/cat.png", "x/y/z.json", "a..b/c"})
    EXPECT_TRUE(eng::IsCatalogPath(ok)) << ok;
  for (const char* bad : {"", "/etc/passwd", "../a.png", "a/../../b", "a//b", "a/./b", "a/", "c:\\x", "a\\b", "a\nb"})
    EXPECT_FALSE(eng::IsCatalogPath(bad)) << bad;
}

}  // namespace
