/*
 * Stamps sphere, decal and smear brushes onto the pixels of a flat quad and compares them with
 * values worked out in the test. A PaintTarget joins the pixel surface, the map from texels to
 * points on the mesh, and the object's placement; each paint call writes through it and returns
 * how many texels it wrote. The surface also keeps the runs of the last stamp, the tiles waiting
 * for upload and, while a preview shows, the way back to the committed pixels.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/paint/brushes.h"
#include "paint_fixtures.h"

namespace {

using namespace eng;
constexpr int kSize = 64;

// The quad has side 1 and is centred on the origin, so at 64 texels a side one texel is 1/64 wide
// and a radius of 0.1 reaches 6.4 texels.
struct QuadSurface {
  std::shared_ptr<MeshData> mesh = painttest::Quad();
  // Built from the mesh above, so the two members must stay in this order.
  std::shared_ptr<const TexelMap> map = TexelMap::Build(*mesh, TexelMapDesc{.width = kSize, .height = kSize, .gutter = 0});
  PaintSurface surface;
  glm::mat4 localToWorld{1.0f};
  explicit QuadSurface(PaintSurfaceDesc desc = {.width = kSize, .height = kSize}) : surface(desc) {}
  // The target holds raw pointers into this object and must not outlive it. It is made anew for
  // each call, so a changed localToWorld is picked up.
  PaintTarget target() { return PaintTarget{&surface, map.get(), localToWorld}; }
  // The fourth component is 1 so that the translation in localToWorld applies to the point.
  glm::vec3 World(int x, int y) const { return glm::vec3(localToWorld * glm::vec4(painttest::QuadTexelPoint(x, y, kSize), 1.0f)); }
};

TEST(SphereStamp, PaintsExactlyTheTexelsWithinItsRadiusWhereverTheObjectIs) {
  for (int placement = 0; placement < 3; ++placement) {
    QuadSurface q({.width = kSize, .height = kSize, .color = glm::vec4(0, 0, 1, 1)});
    q.localToWorld = painttest::Placement(placement);
    // The centre is moved a little off the texel's own point, so the brush does not sit exactly on
    // a texel.
    const glm::vec3 center = q.World(20, 40) + glm::vec3(0.01f, 0.02f, -0.01f);
    // With full hardness and Replace a texel is either exactly red or still exactly blue, so the
    // loop can compare without a tolerance.
    const SphereStamp brush{.radius = 0.23f, .color = {1, 0, 0, 1}, .hardness = 1.0f, .blend = {PaintBlend::Replace}};
    const int written = PaintSphere(q.target(), brush, center);
    int expected = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float d = glm::length(q.World(x, y) - center);
        // Rounding could put such a texel on either side. It is left out of the expected count
        // too, so the comparison with written needs no painted texel to fall in this band.
        if (std::fabs(d - brush.radius) < 1e-4f) continue;  // too close to the edge to call
        const bool inside = d < brush.radius;
        expected += inside;
        EXPECT_EQ(q.surface.image().At(x, y), inside ? (Rgba8{255, 0, 0, 255}) : (Rgba8{0, 0, 255, 255}))
            << "placement " << placement << " texel " << x << "," << y;
      }
    }
    // Guards against a brush that misses the quad, where both counts would agree at zero.
    EXPECT_GT(expected, 50);
    EXPECT_EQ(written, expected);
    // Every changed texel lies in one of the runs the counters re-read.
    std::vector<uint8_t> listed(size_t(kSize) * kSize, 0);
    // A run is a start and a count over row-major texel indices: texel (20, 40) has index 40 * 64
    // + 20 = 2580. The check goes one way only, so a run may also cover texels that did not
    // change.
    for (const TexelRun& run : q.surface.lastStampRuns())
      for (uint32_t i = run.start; i < run.start + run.count; ++i) listed[i] = 1;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (q.surface.image().At(x, y) == (Rgba8{255, 0, 0, 255})) {
          EXPECT_TRUE(listed[size_t(y) * kSize + size_t(x)]);
        }
  }
}

TEST(SphereStamp, FarAwayOrWithoutSizePaintsNothing) {
  struct Case {
    const char* what;
    float radius;
    glm::vec3 center;
  };
  // The second case leaves a gap of 0.0001 between the sphere and the quad. In the last one each
  // distance is NaN, and comparisons with NaN are false, so a test written as "skip if farther
  // than the radius" would let it through.
  const Case cases[] = {{"far away", 0.2f, {10, 10, 10}},
                        {"just above the surface", 0.2f, {0, 0.2001f, 0}},
                        {"zero radius", 0.0f, {0, 0, 0}},
                        {"negative radius", -1.0f, {0, 0, 0}},
                        {"NaN centre", 0.2f, {NAN, 0, 0}}};
  for (const Case& c : cases) {
    QuadSurface q;
    const Image before = q.surface.image();
    EXPECT_EQ(PaintSphere(q.target(), SphereStamp{.radius = c.radius, .color = {1, 0, 0, 1}}, c.center), 0) << c.what;
    EXPECT_EQ(q.surface.image().pixels, before.pixels) << c.what;
  }
}

TEST(SphereStamp, AlphaBlendCompositesTheBrushColourByItsAlpha) {
  struct Case {
    glm::vec4 surfaceColor;
    glm::vec4 brushColor;
    Rgba8 expected;
  };
  // In the first case each colour is weighted by half: 255 * 0.5 = 127.5, rounded to 128, and
  // alpha stays full. In the second the texel's alpha is 0, so its white has no weight; the result
  // is pure red with the brush's alpha of 0.5, stored as 128.
  const Case cases[] = {
      {{0, 0, 1, 1}, {1, 0, 0, 0.5f}, {128, 0, 128, 255}},  // opaque texel: a mix
      {{1, 1, 1, 0}, {1, 0, 0, 0.5f}, {255, 0, 0, 128}},    // transparent texel: its colour does not tint
      {{0, 1, 0, 1}, {1, 0, 0, 1.0f}, {255, 0, 0, 255}},    // opaque brush covers
      {{0, 1, 0, 1}, {1, 0, 0, 0.0f}, {0, 255, 0, 255}},    // invisible brush changes nothing
  };
  for (const Case& c : cases) {
    QuadSurface q({.width = kSize, .height = kSize, .color = c.surfaceColor});
    // Only the texel under the brush centre is read, where an edge fade plays no part.
    PaintSphere(q.target(), SphereStamp{.radius = 0.1f, .color = c.brushColor}, q.World(32, 32));
    EXPECT_EQ(q.surface.image().At(32, 32), c.expected);
  }
}

TEST(SphereStamp, ChannelWeightsLimitWhichChannelsChange) {
  QuadSurface q({.width = kSize, .height = kSize, .color = glm::vec4(0, 0, 0, 1)});
  // Each weight says how far its channel moves toward the brush: red goes all the way to 255,
  // green stays 0, blue goes halfway to 128. Alpha has weight 0 and stays 255 although the brush's
  // alpha is 0.
  const SphereStamp brush{.radius = 0.1f, .color = {1, 1, 1, 0}, .blend = {PaintBlend::Replace, {1, 0, 0.5f, 0}}};
  PaintSphere(q.target(), brush, q.World(10, 10));
  EXPECT_EQ(q.surface.image().At(10, 10), (Rgba8{255, 0, 128, 255}));
}

TEST(SphereStamp, SoftEdgeFadesOutTowardTheRadius) {
  QuadSurface q({.width = kSize, .height = kSize, .color = glm::vec4(0, 0, 0, 1)});
  // The radius is 19.2 texels, so the samples at distances 0, 8 and 16 all lie inside it and must
  // get steadily darker without reaching black.
  PaintSphere(q.target(), SphereStamp{.radius = 0.3f, .color = {1, 1, 1, 1}, .hardness = 0.0f}, q.World(32, 32));
  const Image& img = q.surface.image();
  EXPECT_GT(img.At(32, 32).r, img.At(40, 32).r);
  EXPECT_GT(img.At(40, 32).r, img.At(48, 32).r);
  EXPECT_GT(img.At(48, 32).r, 0);
}

TEST(RestoreBlend, GoesBackToTheSourceTimesTheColourCurrentWhenThePaintLands) {
  auto source = std::make_shared<const Image>(painttest::Pattern(kSize, kSize));
  // A layer that starts transparent (source x alpha 0), then turns opaque white: restore reveals
  // the source where it lands.
  QuadSurface q({.source = source, .color = glm::vec4(1, 1, 1, 0)});
  for (const Rgba8& px : q.surface.image().pixels) ASSERT_EQ(px.a, 0);
  // Changing the colour leaves the existing pixels alone; it is used when a later restore lands.
  q.surface.SetColor(glm::vec4(1, 1, 1, 1));
  // The green and the alpha of 0.2 must have no effect: the restored texel has to equal the source
  // exactly.
  const SphereStamp restore{.radius = 0.1f, .color = {0, 1, 0, 0.2f}, .blend = {PaintBlend::Restore}};
  PaintSphere(q.target(), restore, q.World(16, 16));
  EXPECT_EQ(q.surface.image().At(16, 16), source->At(16, 16));
  EXPECT_EQ(q.surface.image().At(48, 48).a, 0);  // outside the brush: still transparent

  q.surface.SetColor(glm::vec4(1, 0, 0, 1));  // a later colour counts for later paint only
  PaintSphere(q.target(), restore, q.World(48, 48));
  EXPECT_EQ(q.surface.image().At(48, 48), MultiplyColor(source->At(48, 48), glm::vec4(1, 0, 0, 1)));
  // The second stamp is 32 texels away in both directions and reaches 6.4, so the first restored
  // texel keeps its earlier colour.
  EXPECT_EQ(q.surface.image().At(16, 16), source->At(16, 16));
}

TEST(PaintSurface, BuiltFromSourceTimesColour) {
  auto source = std::make_shared<const Image>(painttest::Pattern(8, 4));
  // No size is given, so the surface takes the 8 by 4 of its source.
  PaintSurface s({.source = source, .color = glm::vec4(0.5f, 1, 0, 1)});
  EXPECT_EQ(s.width(), 8);
  EXPECT_EQ(s.image().At(3, 2), MultiplyColor(source->At(3, 2), glm::vec4(0.5f, 1, 0, 1)));
  // Without a source the fill is the colour alone, and an alpha of 0 does not wipe out the white
  // beneath it.
  PaintSurface clear({.width = 4, .height = 4, .color = glm::vec4(1, 1, 1, 0)});
  for (const Rgba8& px : clear.image().pixels) EXPECT_EQ(px, (Rgba8{255, 255, 255, 0}));
}

TEST(PaintSurface, OnlyTouchedTilesAreDirtyAfterTheFirstUpload) {
  const auto mesh = painttest::Quad();
  const auto map = TexelMap::Build(*mesh, {.width = 256, .height = 256});
  PaintSurface s({.width = 256, .height = 256});
  // Tiles are 64 texels wide, so 256 by 256 makes 4 * 4 = 16. Taking them also clears the list, as
  // the next line checks.
  EXPECT_EQ(s.TakeDirtyTiles().size(), 16u);  // everything needs the first upload
  EXPECT_TRUE(s.TakeDirtyTiles().empty());
  // The centre is 0.1 from two edges, about texel 25, and the radius is about 5 texels, so the
  // stamp stays within the first tile.
  PaintSphere({&s, map.get()}, SphereStamp{.radius = 0.02f, .color = {1, 0, 0, 1}}, {-0.4f, 0, -0.4f});
  const auto tiles = s.TakeDirtyTiles();
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].x, 0);
  EXPECT_EQ(tiles[0].y, 0);
  EXPECT_EQ(tiles[0].width, 64);
}

// A decal texture: left half red, right half green, fully opaque.
std::shared_ptr<const Image> HalvesTexture() {
  auto img = std::make_shared<Image>(8, 8, Rgba8{255, 0, 0, 255});
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) img->At(x, y) = Rgba8{0, 255, 0, 255};
  return img;
}

TEST(DecalStamp, ProjectsItsTextureInsideTheBoxTurnedByItsAngle) {
  for (const float angle : {0.0f, 180.0f}) {
    QuadSurface q({.width = kSize, .height = kSize, .color = glm::vec4(0, 0, 0, 1)});
    // The box is half the quad wide and high, 32 by 32 texels, and 0.2 deep along the normal.
    const DecalStamp decal{.texture = HalvesTexture(), .scale = {0.5f, 0.5f, 0.2f}, .angle = angle};
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
    const int written = PaintDecal(q.target(), decal, {0, 0, 0}, {0, 1, 0}, glm::quat(1, 0, 0, 0));
    // The tolerance of 66 admits a box between 31 and 33 texels a side: 33 * 33 = 1089 is 65 too
    // many, 31 * 31 = 961 is 63 too few.
    EXPECT_NEAR(written, 32 * 32, 2 * 32 + 2);
    // The box covers columns 16 to 47, so columns 24 and 40 lie in the middle of its two halves,
    // and a half turn swaps their colours.
    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // Seen from above, the decal's right is world +X.
    EXPECT_EQ(q.surface.image().At(24, 32), angle == 0 ? red : green);
    EXPECT_EQ(q.surface.image().At(40, 32), angle == 0 ? green : red);
    EXPECT_EQ(q.surface.image().At(4, 32), (Rgba8{0, 0, 0, 255}));  // outside the box
  }
}

TEST(DecalStamp, LeavesSurfacesFacingAwayAndEmptyBoxesAlone) {
  QuadSurface q;
  const Image before = q.surface.image();
  const DecalStamp decal{.texture = HalvesTexture(), .scale = {0.5f, 0.5f, 0.2f}};
  EXPECT_EQ(PaintDecal(q.target(), decal, {0, 0, 0}, {0, -1, 0}, glm::quat(1, 0, 0, 0)), 0);  // from below
  // One size at a time is zero or negative while the rest of the decal stays valid, so the zero
  // count can only come from that size.
  for (const glm::vec3 scale : {glm::vec3(0, 0.5f, 0.2f), glm::vec3(0.5f, -0.5f, 0.2f), glm::vec3(0.5f, 0.5f, 0)}) {
    DecalStamp empty = decal;
    empty.scale = scale;
    EXPECT_EQ(PaintDecal(q.target(), empty, {0, 0, 0}, {0, 1, 0}, glm::quat(1, 0, 0, 0)), 0);
  }
  EXPECT_EQ(PaintDecal(q.target(), decal, {0, 0, 0}, {0, 0, 0}, glm::quat(1, 0, 0, 0)), 0);  // no normal
  EXPECT_EQ(q.surface.image().pixels, before.pixels);
}

TEST(DecalStamp, APreviewShowsUntilRevertedAndLeavesNothingBehind) {
  auto source = std::make_shared<const Image>(painttest::Pattern(kSize, kSize));
  QuadSurface q({.source = source});
  const Image before = q.surface.image();
  PaintSphere(q.target(), SphereStamp{.radius = 0.05f, .color = {1, 0, 0, 1}}, q.World(60, 60));
  const size_t lastCommitted = q.surface.lastStampRuns().size();
  ASSERT_GT(lastCommitted, 0u);
  const Image committed = q.surface.image();
  // Empties the list, so that the tiles found below come from the preview alone.
  q.surface.TakeDirtyTiles();

  const DecalStamp decal{.texture = HalvesTexture(), .scale = {0.5f, 0.5f, 0.2f}};
  EXPECT_GT(PaintDecal(q.target(), decal, {0, 0, 0}, {0, 1, 0}, glm::quat(1, 0, 0, 0), StampMode::Preview), 0);
  EXPECT_TRUE(q.surface.previewActive());
  EXPECT_NE(q.surface.image().pixels, committed.pixels);             // shown this frame
  EXPECT_EQ(q.surface.CommittedImage().pixels, committed.pixels);    // saves never see it
  EXPECT_EQ(q.surface.lastStampRuns().size(), lastCommitted);       // counters never see it
  EXPECT_FALSE(q.surface.TakeDirtyTiles().empty());                  // uploaded to be seen

  q.surface.RevertPreview();
  EXPECT_FALSE(q.surface.previewActive());
  EXPECT_EQ(q.surface.image().pixels, committed.pixels);
  EXPECT_FALSE(q.surface.TakeDirtyTiles().empty());  // the reverted tiles go up again

  // A committed stamp while a preview shows paints onto the committed pixels.
  PaintDecal(q.target(), decal, {0, 0, 0}, {0, 1, 0}, glm::quat(1, 0, 0, 0), StampMode::Preview);
  // This stamp reaches about 3 texels from (2, 2), well clear of the decal's box. Texel (32, 32)
  // can therefore only return to its committed colour because the preview was taken back.
  PaintSphere(q.target(), SphereStamp{.radius = 0.05f, .color = {0, 0, 1, 1}}, q.World(2, 2));
  EXPECT_FALSE(q.surface.previewActive());
  EXPECT_EQ(q.surface.image().At(32, 32), committed.At(32, 32));
  EXPECT_EQ(q.surface.image().At(2, 2), (Rgba8{0, 0, 255, 255}));
}

// Previews keep only the texels they changed: a sticker with see-through margins and a hole, shown
// twice over itself (the second partly onto the first), still reverts to the committed pixels exactly.
TEST(DecalStamp, OverlappingPreviewsOfAStickerWithHolesRevertExactly) {
  auto source = std::make_shared<const Image>(painttest::Pattern(kSize, kSize));
  QuadSurface q({.source = source});
  auto sticker = std::make_shared<Image>(16, 16, Rgba8{0, 0, 0, 0});
  // An opaque disc around (8, 8) with its middle texel left transparent: (13, 8) gives 25 and is
  // filled, (14, 8) gives 36 and is not.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 36 && !(x == 8 && y == 8)) sticker->At(x, y) = Rgba8{200, 40, 10, 255};
  const Image committed = q.surface.image();
  const DecalStamp decal{.texture = sticker, .color = {1, 0.5f, 1, 1}, .scale = {0.5f, 0.5f, 0.2f}, .angle = 20};
  EXPECT_GT(PaintDecal(q.target(), decal, {0, 0, 0}, {0, 1, 0}, glm::quat(1, 0, 0, 0), StampMode::Preview), 0);
  // Moved by about 3 and 2 texels without a revert in between, so some texels are changed twice.
  // They must go back to the committed colour, not to that of the first preview.
  PaintDecal(q.target(), decal, {0.05f, 0, 0.03f}, {0, 1, 0}, glm::quat(1, 0, 0, 0), StampMode::Preview);
  EXPECT_EQ(q.surface.CommittedImage().pixels, committed.pixels);
  q.surface.RevertPreview();
  EXPECT_EQ(q.surface.image().pixels, committed.pixels);
}

TEST(SmearStamp, DragsTheColourUnderItAlongItsMotion) {
  // Left half red, right half blue; a stroke from left to right across the border pulls red right.
  auto source = std::make_shared<Image>(kSize, kSize, Rgba8{0, 0, 255, 255});
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize / 2; ++x) source->At(x, y) = Rgba8{255, 0, 0, 255};
  QuadSurface q({.source = source});
  const SmearStamp smear{.radius = 0.1f, .strength = 1.0f, .hardness = 1.0f};
  const glm::vec3 from = q.World(30, 32), to = q.World(34, 32);  // 4 texels to the right
  EXPECT_GT(PaintSmear(q.target(), smear, from, to), 0);
  const Image& img = q.surface.image();
  EXPECT_EQ(img.At(33, 32), (Rgba8{255, 0, 0, 255}));  // took the colour 4 texels to its left
  // Column 33 turns red in this same stamp, so blue here shows that the smear reads the pixels as
  // they were before it began.
  EXPECT_EQ(img.At(37, 32), (Rgba8{0, 0, 255, 255}));  // 4 to its left was still blue
  EXPECT_EQ(img.At(20, 32), (Rgba8{255, 0, 0, 255}));
  // No motion, or a jump much longer than the brush, smears nothing.
  EXPECT_EQ(PaintSmear(q.target(), smear, to, to), 0);
  // The jump is 63 texels, nearly ten times the brush radius.
  EXPECT_EQ(PaintSmear(q.target(), smear, q.World(0, 32), q.World(63, 32)), 0);
}

}  // namespace
