/*
 * Runs the paint components inside a small scene, mostly frame by frame. A test adds its
 * components, calls FinishBuild, and then activates the paintable, which puts a texture of its own
 * into the material slot. Brushes write to the paintable's surface at once, while the texture gets
 * the changed tiles only when a frame runs. Counters, stored pictures and previews are all checked
 * against that surface, so the order of stamps and Frames calls matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "engine/paint/change_counter.h"
#include "engine/paint/hit_sources.h"
#include "engine/paint/material_cloner.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/texture_export.h"
#include "engine/platform/png_codec.h"
#include "kit_fixture.h"

namespace {

using namespace eng;

TEST_F(KitTest, ActivatePutsSourceTimesColourIntoTheSlotAndDeactivateGivesTheOldTextureBack) {
  scene.FinishBuild();
  // Set before activation, so it goes into the pixels the surface is built from.
  paintable->SetColor({1, 1, 1, 0});
  ASSERT_TRUE(paintable->Activate());
  const std::shared_ptr<Texture>& shown = material->mainTexture();
  ASSERT_NE(shown, picture);
  EXPECT_EQ(shown, paintable->texture());
  for (const Rgba8& px : shown->cpu()->pixels) ASSERT_EQ(px.a, 0);  // transparent surface
  EXPECT_EQ(paint.active().size(), 1u);

  // "#FFFF" (opaque white) now counts for restores; the pixels are not rebuilt.
  EXPECT_TRUE(paintable->SetColorFromHtml("#FFFF"));
  EXPECT_EQ(paintable->surface()->color(), glm::vec4(1.0f));
  EXPECT_EQ(Surface().At(3, 3).a, 0);

  paintable->Deactivate();
  EXPECT_EQ(material->mainTexture(), picture);
  EXPECT_FALSE(paintable->active());
  EXPECT_TRUE(paint.active().empty());
}

// Activating again maps nothing anew: the surface keeps the map it had. A map made ahead (after a
// deactivation) is the one the next activation takes.
TEST_F(KitTest, ActivatingAgainOrAfterAPrepareTakesTheMapAlreadyMade) {
  scene.FinishBuild();
  ASSERT_TRUE(paintable->Activate());
  const TexelMap* first = paintable->texelMap();
  ASSERT_NE(first, nullptr);
  // The size is kept as a number because the map made after the deactivation is compared by size,
  // not by address.
  const size_t mapped = first->size();
  ASSERT_TRUE(paintable->Activate());
  EXPECT_EQ(paintable->texelMap(), first);
  paintable->Deactivate();
  paintable->PrepareAhead();
  ASSERT_TRUE(paintable->Activate());
  ASSERT_NE(paintable->texelMap(), nullptr);
  EXPECT_EQ(paintable->texelMap()->size(), mapped);
  // Repeated activation must not enter the paintable in the active list twice.
  EXPECT_EQ(paint.active().size(), 1u);
}

TEST_F(KitTest, ActivatingWithoutAnySourceIsRefused) {
  // With the slot emptied and no source set on the paintable, there is nothing to build a surface
  // from.
  material->SetMainTexture(nullptr);
  scene.FinishBuild();
  EXPECT_FALSE(paintable->Activate());
  EXPECT_FALSE(paintable->active());
  EXPECT_EQ(material->mainTexture(), nullptr);

  // A source texture set on the paintable is enough; deactivation gives the empty slot back.
  paintable->SetSourceTexture(picture);
  ASSERT_TRUE(paintable->Activate());
  // No colour was set, so the surface starts as an exact copy of the picture.
  EXPECT_EQ(Surface().pixels, picture->cpu()->pixels);
  paintable->Deactivate();
  EXPECT_EQ(material->mainTexture(), nullptr);
}

TEST(HtmlColour, ShortAndLongFormsWithAndWithoutAlpha) {
  struct Case {
    const char* text;
    bool ok;
    glm::vec4 expected;
  };
  // In the short forms each digit is doubled, so "#f00" equals "#ff0000", and a missing alpha
  // counts as 1. In "#336699" the pairs are 51, 102 and 153, which over 255 give 0.2, 0.4 and 0.6.
  // A missing "#", a digit that is not hexadecimal or a length of five is refused.
  const Case cases[] = {{"#FFFF", true, {1, 1, 1, 1}},
                        {"#f00", true, {1, 0, 0, 1}},
                        {"#00FF0080", true, {0, 1, 0, 128 / 255.0f}},
                        {"#336699", true, {0.2f, 0.4f, 0.6f, 1}},
                        {"FFFF", false, {}},
                        {"#GGG", false, {}},
                        {"#12345", false, {}},
                        {"", false, {}}};
  for (const Case& c : cases) {
    // No valid colour has -1 in it, so the check below can tell that a refused text left the
    // output untouched.
    glm::vec4 got{-1.0f};
    EXPECT_EQ(ParseHtmlColor(c.text, &got), c.ok) << c.text;
    if (c.ok) {
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << c.text;
    } else {
      EXPECT_EQ(got, glm::vec4(-1.0f)) << c.text;
    }
  }
}

TEST_F(KitTest, SaveThenLoadByNameGivesTheSurfaceBackByteForByte) {
  auto& brush = quad->AddComponent<SphereBrush>();
  brush.radius = 0.2f;
  brush.color = {1, 0, 0, 0.7f};
  scene.FinishBuild();
  EXPECT_FALSE(paintable->SaveToSettings("tempTexture"));  // nothing while inactive
  EXPECT_FALSE(settings->HasKey("tempTexture"));

  ASSERT_TRUE(paintable->Activate());
  brush.FireAt(World(20, 30), glm::quat(1, 0, 0, 0));
  ASSERT_TRUE(paintable->SaveToSettings("tempTexture"));
  // Taken right after saving as the reference for each later comparison, before more paint lands.
  const Image saved = paintable->surface()->CommittedImage();
  EXPECT_TRUE(settings->HasKey("tempTexture"));

  StoredTextureResult loaded = paint.LoadTexture("tempTexture");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.texture->cpu()->pixels, saved.pixels);
  // Through the PNG bytes, as a later run reads them.
  PaintStore fresh(*settings, {.encoderThread = false});
  // This store shares only the settings with the first one, so its picture has to be decoded from
  // the stored text.
  StoredImageResult decoded = fresh.Load("tempTexture");
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.image.pixels, saved.pixels);

  // Painting more, then loading, goes back to the saved picture.
  brush.FireAt(World(50, 10), glm::quat(1, 0, 0, 0));
  ASSERT_TRUE(paintable->LoadFromSettings("tempTexture").ok);
  EXPECT_EQ(Surface().pixels, saved.pixels);

  // Bad values give errors and change nothing.
  settings->SetString("notBase64", "@@@");
  settings->SetString("notPng", "aGVsbG8=");
  // The names fail at different stages: no stored value, text that is not base64, and base64 of
  // five bytes, too short for the eight-byte PNG signature.
  for (const char* name : {"missing", "notBase64", "notPng"}) {
    EXPECT_FALSE(paint.LoadTexture(name).ok) << name;
    EXPECT_FALSE(paintable->LoadFromSettings(name).ok) << name;
    // The surface is still active here, so a failed load must leave its pixels as they were.
    EXPECT_EQ(Surface().pixels, saved.pixels) << name;
  }
}

TEST_F(KitTest, ChangedTilesReachTheTextureOncePerFrame) {
  auto& brush = quad->AddComponent<SphereBrush>();
  brush.radius = 0.02f;
  brush.blend = {PaintBlend::Replace};
  brush.color = {0, 0, 1, 1};
  paintable->activateOnStart = true;
  scene.FinishBuild();
  Frames(1);
  ASSERT_TRUE(paintable->active());
  const std::shared_ptr<Texture> texture = paintable->texture();
  // The first frame may already have pushed tiles, so later pushes are counted from here.
  const size_t rectsBefore = texture->dirtyRects().size();

  // Three stamps in one tile of one frame: nothing is pushed until the frame's flush, then that tile once.
  for (int i = 0; i < 3; ++i) brush.FireAt(World(10 + i * 4, 12), glm::quat(1, 0, 0, 0));
  // The stamps are in the surface but not yet in the texture's copy.
  EXPECT_NE(texture->cpu()->pixels, Surface().pixels);
  Frames(1);
  EXPECT_EQ(texture->cpu()->pixels, Surface().pixels);
  // One rectangle for three stamps: a tile touched several times in a frame goes up once.
  ASSERT_EQ(texture->dirtyRects().size(), rectsBefore + 1);
  const TextureRect r = texture->dirtyRects().back();
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, PaintSurface::kTileSize);

  Frames(2);  // nothing painted: nothing pushed
  EXPECT_EQ(texture->dirtyRects().size(), rectsBefore + 1);
}

TEST_F(KitTest, ADecalPreviewShowsForOneFrameAndChangesNothing) {
  auto& decal = quad->AddComponent<DecalBrush>();
  decal.scale = {0.5f, 0.5f, 0.2f};
  decal.color = {0, 1, 0, 1};
  scene.FinishBuild();
  ASSERT_TRUE(paintable->Activate());
  Frames(1);
  // A copy, taken after a frame has brought the texture level with the surface.
  const Image committed = Surface();
  PaintHit hit;
  hit.point = World(32, 32);
  EXPECT_GT(decal.Fire(hit, StampMode::Preview), 0);
  // The frame sends the preview's tiles to the texture before taking the preview back, so
  // afterwards the surface is clean while the texture still shows the decal.
  Frames(1);
  EXPECT_EQ(Surface().pixels, committed.pixels);                     // taken back at the frame's end
  EXPECT_NE(paintable->texture()->cpu()->pixels, committed.pixels);  // but drawn in that frame
  // Taking the preview back marked its tiles as changed, so this frame sends the committed pixels
  // over them.
  Frames(1);
  EXPECT_EQ(paintable->texture()->cpu()->pixels, committed.pixels);  // and gone the next

  // The same hit, now committed, survives the frame. The decal has no texture, so the texel gets
  // the plain brush colour.
  EXPECT_GT(decal.Fire(hit, StampMode::Commit), 0);
  Frames(1);
  EXPECT_EQ(Surface().At(32, 32), (Rgba8{0, 255, 0, 255}));
}

TEST_F(KitTest, TheCounterTextStartsAt100AndFollowsAFullRecount) {
  auto& brush = quad->AddComponent<SphereBrush>();
  brush.blend = {PaintBlend::Restore};
  auto& counter = quad->AddComponent<ChangeCounter>();
  // The recount below has to use the same threshold, or the two percentages could not be compared.
  counter.threshold = 8;
  auto& text = quad->AddComponent<ChangeCounterText>();
  text.counters = {&counter};
  std::vector<std::string> sent;
  text.onChange = [&](const std::string& s) { sent.push_back(s); };
  paintable->SetColor({0.5f, 0.5f, 0.5f, 1});  // dirt: the picture darkened; restore cleans it
  paintable->activateOnStart = true;
  scene.FinishBuild();
  Frames(1);
  ASSERT_EQ(sent, std::vector<std::string>{"100"});
  // This must come after the activating frame. Had white been set before it, the surface would
  // have started as the clean picture and the restores would have changed nothing.
  paintable->SetColor({1, 1, 1, 1});  // restores now bring back the clean picture

  // The fixed seed repeats the same stamps from run to run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> texel(0, kSize - 1);
  std::uniform_real_distribution<float> radius(0.01f, 0.12f);
  for (int i = 0; i < 60; ++i) {
    brush.radius = radius(rng);
    brush.FireAt(World(texel(rng), texel(rng)), glm::quat(1, 0, 0, 0));
    // Ten stamps share a frame, so the counter has to cope with several overlapping stamps between
    // two updates.
    if (i % 10 == 9) Frames(1);
  }
  Frames(1);
  // Against the surface at activation: a fresh tally over that reference and today's pixels.
  Image dirty = *picture->cpu();
  // Rebuilds the reference the counter took at activation, the picture at half brightness.
  for (Rgba8& px : dirty.pixels) px = MultiplyColor(px, {0.5f, 0.5f, 0.5f, 1});
  // This tally starts from nothing and looks at the whole surface, so agreement shows that the
  // counter, which followed the stamps one by one, has not drifted.
  ChangeTally recount(dirty, 8, paintable->texelMap());
  recount.Recount(Surface());
  EXPECT_EQ(counter.UnchangedPercent(), recount.UnchangedPercent());
  // Without this the test would also pass if neither tally had noticed a change.
  EXPECT_LT(counter.UnchangedPercent(), 100);
  EXPECT_EQ(sent.back(), std::to_string(counter.UnchangedPercent()));
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_NE(sent[i], sent[i - 1]);  // only changes are sent
  counter.Recount();
  EXPECT_EQ(counter.UnchangedPercent(), recount.UnchangedPercent());

  // A fresh activation starts clean again.
  paintable->Activate();
  // Activating while already active built a new surface and a new reference, so the frame must
  // report 100 again.
  Frames(1);
  EXPECT_EQ(sent.back(), "100");
}

TEST_F(KitTest, HitSourcesFireOnlyWhileEnabled) {
  auto& brush = quad->AddComponent<SphereBrush>();
  brush.radius = 0.05f;
  brush.color = {1, 0, 0, 1};
  brush.blend = {PaintBlend::Replace};
  paintable->activateOnStart = true;

  GameObject& tip = scene.CreateObject("Tip");
  auto& nearby = tip.AddComponent<NearbyHitSource>();
  nearby.brush = &brush;
  GameObject& stick = scene.CreateObject("Stick");
  auto& through = stick.AddComponent<ThroughHitSource>();
  through.brush = &brush;
  GameObject& nozzle = scene.CreateObject("Nozzle");
  auto& ray = nozzle.AddComponent<RayHitSource>();
  ray.brush = &brush;
  ray.direction = {0, -1, 0};

  struct Source {
    const char* name;
    GameObject* object;
    HitSource* source;
    glm::vec3 start;  // where it sits: on the surface, above it, above it pointing down
    glm::vec3 move;   // moved by this each frame
    glm::ivec2 texel;
  };
  // The through source starts 0.05 above the surface and sinks 0.04 a frame: 0.01 above, then 0.03
  // below, then 0.07 below, so it crosses in the second move. The other two stand still, one on
  // the surface and one 3 above it, pointing down.
  Source sources[] = {{"nearby", &tip, &nearby, World(10, 10), {0, 0, 0}, {10, 10}},
                      {"through", &stick, &through, World(32, 50) + glm::vec3(0, 0.05f, 0), {0, -0.04f, 0}, {32, 50}},
                      {"ray", &nozzle, &ray, World(50, 20) + glm::vec3(0, 3, 0), {0, 0, 0}, {50, 20}}};
  for (Source& s : sources) {
    s.object->transform().SetPosition(s.start);
    s.source->SetEnabled(false);
  }
  scene.FinishBuild();
  Frames(1);
  const Image clean = Surface();
  for (Source& s : sources) {
    for (int i = 0; i < 3; ++i) {
      // The disabled sources make the same moves that fire them once enabled, so the zero count is
      // due to the disabling alone.
      s.object->transform().SetPosition(s.object->transform().position() + s.move);
      Frames(1);
    }
    EXPECT_EQ(s.source->fired(), 0) << s.name;
  }
  EXPECT_EQ(Surface().pixels, clean.pixels);

  for (Source& s : sources) {
    s.object->transform().SetPosition(s.start);
    s.source->SetEnabled(true);
    // The disabled pass left the through source 0.07 below the surface. This frame takes in the
    // jump back to the start, which must not count as a crossing, since the total checked at the
    // end is 1.
    Frames(1);
    for (int i = 0; i < 3; ++i) {
      s.object->transform().SetPosition(s.object->transform().position() + s.move);
      Frames(1);
    }
    EXPECT_GT(s.source->fired(), 0) << s.name;
    EXPECT_EQ(Surface().At(s.texel.x, s.texel.y), (Rgba8{255, 0, 0, 255})) << s.name;
    s.source->SetEnabled(false);
    // Two more frames after disabling must leave this count unchanged.
    const int fired = s.source->fired();
    Frames(2);
    EXPECT_EQ(s.source->fired(), fired) << s.name;
  }
  // The through source crossed the surface once: it fired in the frame of the crossing only.
  EXPECT_EQ(through.fired(), 1);
}

TEST_F(KitTest, TheClonerGivesTheRendererItsOwnMaterials) {
  auto& cloner = quad->AddComponent<MaterialCloner>();
  scene.FinishBuild();
  // The paintable goes first, so the slot already holds the painted texture when the material is
  // copied.
  ASSERT_TRUE(paintable->Activate());
  ASSERT_TRUE(cloner.Activate());
  EXPECT_TRUE(renderer->ownsMaterial(0));
  // The renderer now has a different material object, so later changes to its copy do not reach
  // the shared one.
  EXPECT_NE(renderer->sharedMaterialPtr(0), material);
  // The copy still shows the paint.
  EXPECT_EQ(renderer->sharedMaterial(0).mainTexture(), paintable->texture());
}

TEST_F(KitTest, SlotTexturesAreWrittenAsPng) {
  scene.FinishBuild();
  const std::string out = std::string(WORKSHOP_BINARY_DIR) + "/paint2_slot_texture.png";
  // The paintable was never activated, so the slot still holds the original picture.
  EXPECT_EQ(WriteSlotTexturePng(scene, "Quad", 0, "", out), "");
  std::ifstream file(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  PngDecodeResult png = DecodePng(bytes);
  ASSERT_TRUE(png.ok);
  // PNG is lossless, so the decoded pixels can be compared exactly.
  EXPECT_EQ(png.image.pixels, picture->cpu()->pixels);
  std::remove(out.c_str());

  // Each call breaks one argument: an object that is not in the scene, a slot index of 3, a
  // texture name the material lacks, and a folder that does not exist. Each must return a text
  // other than the one for success.
  EXPECT_NE(WriteSlotTexturePng(scene, "Nowhere", 0, "", out), "");
  EXPECT_NE(WriteSlotTexturePng(scene, "Quad", 3, "", out), "");
  EXPECT_NE(WriteSlotTexturePng(scene, "Quad", 0, "_Icon", out), "");
  EXPECT_NE(WriteSlotTexturePng(scene, "Quad", 0, "", "/nonexistent-folder/x.png"), "");
}

}  // namespace
