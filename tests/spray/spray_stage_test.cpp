/*
 * Plays the spray stage as a player would and checks the resulting textures, objects and timings.
 * A visit starts with a free pass on the shell's body texture; Done bakes it and leaves the
 * stencil choice. A chosen stencil then runs one pass per layer: spray, Done to bake into that
 * layer's material, and a leftward drag to peel the mould, which brings the next layer or ends the
 * stage. The helpers below compare pictures texel by texel. Steps depend on game time, so tests
 * wait for the picker or for an open pass before they act, except where acting too early is the
 * point.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "content/decal_data.h"
#include "engine/audio/audio.h"
#include "engine/platform/settings.h"
#include "engine/render/particle_system.h"
#include "game/audio_manager.h"
#include "game/firework_manager.h"
#include "spray_fixture.h"
#include "stages/spray/stencil_button.h"

namespace {

using game::Controller;

// The channels are subtracted as ints, so differences can go negative before abs. The largest one
// counts, alpha included: (10,20,30,255) against (12,20,25,255) gives 5.
int ChannelDistance(eng::Rgba8 a, eng::Rgba8 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// Distance from p to the polyline through `path`.
float DistanceToPath(glm::vec2 p, const std::vector<glm::vec2>& path) {
  float best = 1e9f;
  // Writing i + 1 < size keeps an empty path from wrapping the unsigned size. A path of fewer than
  // two points has no segment and returns 1e9, which fails a nearness check.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const glm::vec2 a = path[i], ab = path[i + 1] - a;
    const float len2 = glm::dot(ab, ab);
    // A repeated point gives a segment of length 0, taken as the point a to avoid dividing by
    // zero. The clamp keeps the nearest point on the segment: for a=(0,0), b=(2,0), p=(3,1), t is
    // 6/4, cut to 1, and the distance is measured to (2,0).
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, glm::length(p - (a + ab * t)));
  }
  return best;
}

// The texels two pictures of one size differ in by more than `tolerance` on some channel.
std::set<size_t> Changed(const eng::Image& before, const eng::Image& after, int tolerance = 2) {
  std::set<size_t> out;
  // The indices are row-major (y * width + x), and `after` must hold at least as many pixels as
  // `before`. With the default tolerance a difference of 2 is ignored and 3 counts.
  for (size_t i = 0; i < before.pixels.size(); ++i) {
    if (ChannelDistance(before.pixels[i], after.pixels[i]) > tolerance) out.insert(i);
  }
  return out;
}

TEST_F(SprayTest, FreePassPaintsTheChosenColourWhereTheCanWentAndNowhereElse) {
  EnterSpray();
  const eng::Image before = Surface();
  Colour(1);  // red
  // The colour buttons count from 1 and `colors` from 0, so Colour 1 is colors[0].
  const glm::vec4 red = stage->colors[0];
  const std::vector<glm::vec2> path = Stroke({-0.45f, 0.05f}, {0.45f, 0.05f}, 1.0);
  SprayAlong(path);
  EXPECT_FALSE(can->particles->isPlaying()) << "lifting the finger stops the spray";
  const eng::Image after = Surface();

  // Every changed texel of the top lies within a splat's reach of the stroke and moved toward red.
  const std::set<size_t> changed = Changed(before, after);
  ASSERT_GT(changed.size(), 500u);
  int onTop = 0, reddened = 0;
  for (size_t i : changed) {
    const int x = int(i % size_t(after.width)), y = int(i / size_t(after.width));
    if (std::optional<glm::vec2> p = TexelOnTop(after, x, y)) {
      ++onTop;
      EXPECT_LT(DistanceToPath(*p, path), 0.2f) << "texel " << x << "," << y;
    }
    // The sign of a dot product between the texel's change and the direction from its old colour
    // to the chosen one. Mixing 0-255 and 0-1 scales does not affect the sign. With a target of
    // (1,0,0), going from (200,200,200) to (210,150,150) gives about 2 + 39 + 39, so it counts; a
    // change in alpha alone gives 0 and does not.
    const eng::Rgba8 a = before.pixels[i], b = after.pixels[i];
    const float toward = (float(b.r) - a.r) * (red.r - a.r / 255.0f) + (float(b.g) - a.g) * (red.g - a.g / 255.0f) +
                         (float(b.b) - a.b) * (red.b - a.b / 255.0f);
    if (toward > 0) ++reddened;
  }
  // Changed texels outside the top region skip the distance check above, so their share is bounded
  // here: of 1000 changed texels, at least 801 must be on top.
  EXPECT_GT(onTop, int(changed.size()) * 8 / 10);
  EXPECT_EQ(reddened, int(changed.size()));
  // The stroke itself is covered.
  int covered = 0;
  // Repeated float addition can step just past 0.9, leaving eight samples instead of nine; the 8
  // required below can be met either way.
  for (float t = 0.1f; t <= 0.9f; t += 0.1f) {
    const glm::vec2 p = path.front() + (path.back() - path.front()) * t;
    const glm::vec2 uv = Layout().topMap.Apply(p);
    const size_t i =
        size_t(int(uv.y * float(after.height))) * size_t(after.width) + size_t(int(uv.x * float(after.width)));
    covered += changed.count(i) ? 1 : 0;
  }
  EXPECT_GE(covered, 8);

  // Done bakes exactly that into the body's main texture.
  PressDone();
  const eng::Image baked = Dump("Controllers/XBox", 0);
  ASSERT_EQ(baked.width, after.width);
  // Exact equality is possible because the dump is a PNG, which is lossless, and the finger was
  // already up when `after` was taken.
  EXPECT_EQ(baked.pixels, after.pixels);
  EXPECT_FALSE(ShellPaint().active());
}

TEST_F(SprayTest, DoneWithoutSprayingBakesTheUnchangedTextureAndOpensThatModelsPicker) {
  const struct {
    Controller model;
    const char* picker;
  } cases[] = {{Controller::XBox, "Stencils XBox"},
               {Controller::Playstation, "Stencils Playstation"},
               {Controller::NintendoSwitch, "Stencils NintendoSwitch"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(game::ControllerName(c.model));
    // SetUp has already started a game for the first case. Restart also binds gm, stage and can
    // again, since the old pointers belong to the destroyed game.
    if (c.model != Controller::XBox) Restart(kDt);
    EnterSpray(c.model);
    const eng::Image before = Surface();
    PressDone();
    EXPECT_EQ(ShellRenderer().sharedMaterial(0).mainTexture()->cpu()->pixels, before.pixels);
    EXPECT_FALSE(game_->paint().store()->ReadText(spray::kBakeKey).empty()) << "the bake went through the settings";
    EXPECT_FALSE(Obj("Tools/Spray Can").activeSelf());
    EXPECT_FALSE(Obj(std::string(kScreen) + "Colours").activeSelf());
    WaitForPicker();
    for (const char* p : {"Stencils XBox", "Stencils Playstation", "Stencils NintendoSwitch"}) {
      // Comparing the two booleans checks both sides: the model's own picker is shown and the
      // other two are hidden.
      EXPECT_EQ(Obj(std::string(kScreen) + p).activeSelf(), std::string(p) == c.picker) << p;
    }
    // One button per stencil of the model, in catalogue order, each stacking its layers.
    const StencilList& list = *stage->CurrentStencils();
    EXPECT_EQ(list.size(), 5u);
    ASSERT_EQ(stage->buttons().size(), list.size());
    EXPECT_EQ(Obj(PickerGrid()).children().size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const spray::StencilButton* b = stage->buttons()[i];
      EXPECT_EQ(b->id, int(i));
      size_t shown = 0;
      for (eng::RawImage* img : b->images) shown += img->gameObject().activeSelf() ? 1 : 0;
      EXPECT_EQ(shown, list[i]->decals.size());
    }
  }
}

TEST_F(SprayTest, TwoLayerStencilRevealsEachLayerInItsColourOnItsMaterialOnlyWhereSprayed) {
  EnterSpray();
  PressDone();
  WaitForPicker();
  const int flames = StencilWithLayers(2);
  ChooseStencil(flames);
  EXPECT_TRUE(Obj("Stages/4 Spray/Mould Point").activeSelf());
  EXPECT_EQ(stage->currentPart, 1);

  Colour(1);  // A: red, the whole shell
  EXPECT_FALSE(Obj(std::string(kScreen) + "Done Button").activeSelf()) << "the colour press does not count";
  // The rows sit in the middle of their bands, so despite the range -0.05 to 1.05 the first lies
  // at about 0.011 of the depth and the last at 0.989.
  SprayAlong(Rows(9, -0.05f, 1.05f));
  EXPECT_TRUE(Obj(std::string(kScreen) + "Done Button").activeSelf());
  PressDone();
  EXPECT_TRUE(stage->peeling);
  // The mould turns 0.1 degrees per pixel, so 400 pixels is more than the 30 degrees a peel needs.
  DragLeft(400, 10);
  EXPECT_FALSE(stage->peeling);
  WaitForPass();
  EXPECT_EQ(stage->currentPart, 2);
  Colour(5);  // B: blue, only the half of the shell toward -z
  // The last row lies at 0.445 of the depth, but the spray reaches further than its centre line.
  // The checks below therefore take texels under 0.4 as sprayed and over 0.6 as unsprayed, and
  // judge neither way in between.
  SprayAlong(Rows(5, -0.05f, 0.5f));
  PressDone();
  DragLeft(400, 10);
  // Covers the mould's flight (0.75 s) and the one-second pause before the stage changes.
  Wait(2.0);
  EXPECT_EQ(gm->currentStageIndex(), game::kButtonStage);

  const glm::vec4 a = stage->colors[0], b = stage->colors[4];
  EXPECT_EQ(ShellRenderer().sharedMaterial(1).color(), glm::vec4(a.r, a.g, a.b, 1.0f));
  EXPECT_EQ(ShellRenderer().sharedMaterial(2).color(), glm::vec4(b.r, b.g, b.b, 1.0f));
  const auto& layers = (*stage->CurrentStencils())[flames]->decals;
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    const eng::Image baked = Dump("Controllers/XBox", k);
    const eng::Image& mask = *layers[size_t(k - 1)].texture.image;
    ASSERT_EQ(baked.width, mask.width);
    int shape = 0, revealed = 0, outside = 0, unsprayedHalf = 0;
    for (int y = 0; y < mask.height; ++y) {
      for (int x = 0; x < mask.width; ++x) {
        const uint8_t m = mask.At(x, y).a, got = baked.At(x, y).a;
        std::optional<glm::vec2> p = TexelOnTop(mask, x, y);
        // Counted before the skip below, so it also covers texels off the top region. The skip
        // then drops the mask's soft edges, where partial alpha would blur the revealed count.
        if (got > 0 && m == 0) ++outside;
        if (!p || m < 250) continue;
        const bool sprayed = k == 1 || p->y < Layout().min.y + 0.4f * (Layout().max.y - Layout().min.y);
        if (k == 2 && p->y > Layout().min.y + 0.6f * (Layout().max.y - Layout().min.y))
          unsprayedHalf += got > 8 ? 1 : 0;
        if (!sprayed) continue;
        ++shape;
        revealed += got > 128 ? 1 : 0;
      }
    }
    EXPECT_EQ(outside, 0) << "nothing shows outside the layer's shape";
    ASSERT_GT(shape, 1000);
    EXPECT_GT(revealed, shape * 9 / 10) << "the sprayed part of the shape shows";
    EXPECT_EQ(unsprayedHalf, 0) << "the half never sprayed stays clear";
  }
}

TEST_F(SprayTest, PeelFollowsLeftwardMovementClampedAndCompletesAtThirtyDegrees) {
  EnterSpray();
  PressDone();
  WaitForPicker();
  ChooseStencil(StencilWithLayers(2));
  Key("N");  // the layer baked unsprayed, the peel armed
  ASSERT_TRUE(stage->peeling);
  EXPECT_TRUE(Obj(std::string(kScreen) + "Peel").activeSelf());

  // A rightward drag at 0 degrees stays at 0.
  DragLeft(-300, 6);
  // The rightward drag leaves no debt behind: the next 150 pixels start from 0 and give the full
  // 15 degrees.
  EXPECT_EQ(PeelAngle(), 0.0f);
  EXPECT_TRUE(stage->peeling);
  // 150 pixels to the left: 15 degrees, not yet peeled.
  DragLeft(150, 5);
  EXPECT_NEAR(PeelAngle(), 15.0f, 0.01f);
  EXPECT_TRUE(stage->peeling);
  // One big jump stops at 31 and completes the peel at once.
  DragLeft(2000, 1);
  // From 15 degrees, 2000 pixels would add 200; the clamp holds the angle at 31, just past the
  // completing 30.
  EXPECT_NEAR(PeelAngle(), 31.0f, 0.01f);
  EXPECT_FALSE(stage->peeling);
  EXPECT_FALSE(Obj(std::string(kScreen) + "Peel").activeSelf());
  // The mould flies away and comes back for layer 2, level again.
  const glm::vec3 rest = stage->startPoint;
  Wait(0.8);
  EXPECT_GT(glm::distance(stage->startMoldPoint->position(), rest), 1.0f);
  WaitForPass();
  EXPECT_EQ(stage->currentPart, 2);
  EXPECT_LT(glm::distance(stage->startMoldPoint->position(), rest), 1e-4f);
  EXPECT_NEAR(PeelAngle(), 0.0f, 0.01f);
}

TEST_F(SprayTest, OneLayerStencilEndsWithTheDoneSoundFireworksAndTheButtonStageOneSecondLater) {
  EnterSpray();
  PressDone();
  WaitForPicker();
  const int lightning = StencilWithLayers(1);
  ChooseStencil(lightning);
  Colour(3);
  SprayAlong(Stroke({-0.3f, 0.0f}, {0.3f, 0.0f}, 0.5));
  PressDone();
  eng::AudioSource& done = *game::AudioManager::instance->sfxSource;
  // Earlier steps may have played sounds on this source, so only the increase is compared.
  const int sounds = done.playCount();
  DragLeft(400, 4);
  const double peeled = Now();
  // The mould flies away (0.75 s); then the done sound, the fireworks at the shell, the mould hidden.
  while (done.playCount() == sounds && Now() < peeled + 2.0) Frames(1);
  EXPECT_EQ(done.playCount(), sounds + 1);
  // At 10 degrees a move the peel completes on the third or fourth move, and DragLeft still runs
  // its remaining frames. `peeled` is thus read a frame or two late, which the tolerance allows
  // for.
  EXPECT_NEAR(Now() - peeled, 0.75, 2.5 * kDt);
  EXPECT_LT(glm::distance(Obj("Fireworks").transform().position(), Shell().transform().position()), 1e-4f);
  EXPECT_FALSE(Obj("Stages/4 Spray/Mould Point").activeSelf());
  const double finished = Now();
  while (gm->currentStageIndex() == game::kSprayStage && Now() < finished + 2.0) Frames(1);
  EXPECT_EQ(gm->currentStageIndex(), game::kButtonStage);
  EXPECT_NEAR(Now() - finished, 1.0, 2.5 * kDt);
  // Done has put everything away.
  EXPECT_FALSE(Obj("Tools/Spray Can").activeSelf());
  EXPECT_FALSE(Obj("UI/4 Spray Screen").activeSelf());
  EXPECT_EQ(Obj(PickerGrid()).children().size(), 0u) << "Done destroyed the buttons";
}

TEST_F(SprayTest, TheNextVisitsPickerHoldsItsButtonsOnce) {
  EnterSpray();
  WaitForPicker();
  const size_t count = stage->CurrentStencils()->size();
  // The stage is left and entered again (the next customer of the same model).
  gm->SelectStage(game::kButtonStage);
  Frames(2);
  EXPECT_EQ(Obj(PickerGrid()).children().size(), 0u) << "Done destroyed the buttons";
  gm->SelectStage(game::kSprayStage);
  WaitForPicker();
  // WaitForPicker returns as soon as the count is right; the extra frames give a second set of
  // buttons the chance to show up.
  Frames(10);
  EXPECT_EQ(stage->CurrentStencils()->size(), count);
  EXPECT_EQ(stage->buttons().size(), count);
  EXPECT_EQ(Obj(PickerGrid()).children().size(), count);
}

TEST_F(SprayTest, DoneOrNWhileABakeOrAPeelIsUnderWayBakesNothingTwiceAndSkipsNoLayer) {
  EnterSpray();
  PressDone();
  // Holding the shared_ptr keeps this texture alive, so its address cannot be reused and an equal
  // pointer proves that no new texture was put in its place.
  std::shared_ptr<eng::Texture> body = ShellRenderer().sharedMaterial(0).mainTexture();
  Key("N");  // during the stencil choice: no pass to end
  EXPECT_EQ(ShellRenderer().sharedMaterial(0).mainTexture(), body);
  EXPECT_EQ(stage->currentPart, 0);
  WaitForPicker();
  // Pressed directly because ChooseStencil would wait for the pass to open, and the key has to
  // arrive before that.
  ASSERT_TRUE(Press(StencilPath(StencilWithLayers(2))));
  Key("N");  // the mould is still flying in: nothing to end yet
  EXPECT_EQ(stage->currentPart, 1);
  EXPECT_FALSE(stage->peeling);
  WaitForPass();
  Colour(2);
  SprayAlong(Rows(3, 0.0f, 1.0f));
  PressDone();
  std::shared_ptr<eng::Texture> layer1 = ShellRenderer().sharedMaterial(1).mainTexture();
  Key("N");  // the peel is armed: a second end would bake again
  EXPECT_EQ(ShellRenderer().sharedMaterial(1).mainTexture(), layer1);
  EXPECT_TRUE(stage->peeling);
  DragLeft(400, 4);
  Key("N");  // the mould is on its way: layer 2 is not skipped
  WaitForPass();
  EXPECT_EQ(stage->currentPart, 2);
  EXPECT_EQ(ShellRenderer().sharedMaterial(1).mainTexture(), layer1);
}

TEST_F(SprayTest, AStencilWithMoreLayersThanMaterialsSpraysWhatFitsAndStillEnds) {
  EnterSpray();
  PressDone();
  WaitForPicker();
  std::vector<std::string> errors;
  // The sink refers to the local `errors`, so it must not outlive the test; TearDown removes it
  // before shutting the game down.
  eng::SetLogSink([&](eng::LogLevel level, const char* tag, const std::string& m) {
    if (level == eng::LogLevel::Error && std::string(tag) == "spray") errors.push_back(m);
  });
  ASSERT_FALSE(stage->CurrentStencils()->empty());
  // Four layers against the shell's three layer materials.
  auto big = std::make_shared<DecalData>(*(*stage->CurrentStencils())[0]);
  while (big->decals.size() < 4) big->decals.push_back(big->decals.front());
  // The enlarged stencil is a copy, so the catalogue's own entry keeps its layer count. It goes
  // last, which makes size - 1 its index.
  stage->data.push_back(big);
  stage->SelectDecal(int(stage->data.size()) - 1);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    WaitForPass();
    EXPECT_EQ(stage->currentPart, k);
    Key("N");
    DragLeft(400, 4);
  }
  Wait(2.0);
  EXPECT_EQ(gm->currentStageIndex(), game::kButtonStage);
  // Exactly one message is expected for the whole stencil, not one per pass.
  EXPECT_EQ(
      std::count_if(errors.begin(), errors.end(),
                    [](const std::string& m) { return m.find("layers beyond are left out") != std::string::npos; }),
      1);
}

}  // namespace
