/*
 * Checks text from the font file to the quads drawn on screen. A label in a known rectangle is
 * turned into quads, whose positions show glyph order, alignment and wrapping. Further tests cover
 * what happens when fonts are absent or unreadable, and whether a growing glyph atlas leaves
 * earlier glyphs in place.
 */
#include "engine/ui/font.h"
#include "ui_fixture.h"

namespace {
struct TextFixture : UiTest {
  eng::Text* text = nullptr;
  void SetUp() override {
    // The rectangle runs from (100, 100) to (500, 300); the edges and centre expected below come
    // from these numbers.
    auto& o = Element("Label", Corner({100, 100}, {400, 200}));
    text = &o.AddComponent<eng::Text>();
    text->text = "Hello workshop";
    text->fontSize = 32;
    scene.FinishBuild();
  }
};
}  // namespace

TEST_F(TextFixture, TextDrawsOneQuadPerVisibleGlyphFromTheFontAtlas) {
  const auto quads = Quads();
  ASSERT_EQ(quads.size(), 13u);  // 14 characters, one of them a space
  auto font = ui.defaultFont();
  ASSERT_TRUE(font);
  for (const auto& q : quads) {
    EXPECT_EQ(q.texture, font->atlas().get());
    EXPECT_GE(q.min.x, 100.0f);
    EXPECT_LE(q.max.y, 300.0f + 1e-3f);
  }
  EXPECT_LT(quads[0].min.x, quads[1].min.x);
}

TEST_F(TextFixture, AlignmentAndWrappingPlaceLinesInsideTheRectangle) {
  text->alignment = eng::TextAlign::MiddleRight;
  auto quads = Quads();
  float right = 0, top = 0, bottom = 1e9f;
  for (const auto& q : quads) {
    right = std::max(right, q.max.x);
    top = std::max(top, q.max.y);
    bottom = std::min(bottom, q.min.y);
  }
  EXPECT_NEAR(right, 500, 4.0f) << "right-aligned text ends at the right edge";
  // The centre is (100 + 300) / 2 = 200. The slack is wide because the quads follow the letter
  // shapes, which are not even above and below the line's middle.
  EXPECT_NEAR((top + bottom) * 0.5f, 200, 12.0f) << "middle-aligned text sits around the centre";

  text->alignment = eng::TextAlign::UpperLeft;
  auto* rt = text->gameObject().GetComponent<eng::RectTransform>();
  rt->SetWidth(180);  // "Hello" fits, "workshop" goes to the next line
  quads = Quads();
  auto font = ui.defaultFont();
  const auto& layout = text->LayoutFor(*font, 32, 1.0f, {180, 200});
  EXPECT_EQ(layout.lines, 2);
  EXPECT_LE(layout.width, 180.0f);
  // Same width as before, so the changed flag alone must give a new layout of one line.
  text->wrap = false;
  EXPECT_EQ(text->LayoutFor(*font, 32, 1.0f, {180, 200}).lines, 1);
}

TEST_F(UiTest, AMissingFontIsReportedOnceAndTextIsSkipped) {
  LogCapture log;
  eng::Scene other;
  eng::UiSystemDesc desc = TestUiDesc();
  desc.fontFolder = "/nonexistent/fonts";
  eng::UiSystem otherUi(other, desc);
  auto& c = other.CreateObject("Canvas");
  c.AddComponent<eng::Canvas>();
  auto& o = other.CreateObject("T", &c);
  o.AddComponent<eng::RectTransform>();
  o.AddComponent<eng::Text>().text = "hi";
  o.AddComponent<eng::UiImage>();
  other.FinishBuild();
  eng::QuadBatch batch;
  otherUi.BuildQuads(batch);
  otherUi.BuildQuads(batch);
  // The batch gathers both passes: one image quad from each and none for the text.
  EXPECT_EQ(batch.quads().size(), 2u) << "the images still draw";
  EXPECT_TRUE(log.Contains("Quicksand-Bold.ttf"));
  EXPECT_TRUE(log.Contains("no font found"));
  size_t noFont = 0;
  // Each matching line adds 1, so a message repeated by the second pass would make the count 2.
  for (const auto& l : log.lines) noFont += l.find("no font found") != std::string::npos;
  EXPECT_EQ(noFont, 1u);
}

TEST(UiFont, CorruptFontBytesGiveNullAndALogLine) {
  LogCapture log;
  EXPECT_EQ(eng::Font::FromBytes({1, 2, 3, 4}, "broken.ttf"), nullptr);
  EXPECT_TRUE(log.Contains("broken.ttf"));
}

TEST(UiFont, TheAtlasGrowsAndKeepsGlyphsAlreadyPlaced) {
  auto font = eng::Font::Load(std::string(WORKSHOP_SOURCE_DIR) + "/assets/fonts/Quicksand-Regular.ttf");
  ASSERT_TRUE(font);
  // Copied by value, so the comparison below still holds the old place after the atlas has
  // changed.
  const eng::GlyphInfo first = *font->Glyph('A', 64);
  const int h0 = font->atlas()->height();
  // 350 code points at size 96 are enough to overflow the starting height.
  for (uint32_t cp = 0x21; cp < 0x17F; ++cp) font->Glyph(cp, 96);
  EXPECT_GT(font->atlas()->height(), h0);
  const eng::GlyphInfo again = *font->Glyph('A', 64);
  EXPECT_EQ(again.atlas.x, first.atlas.x);
  EXPECT_EQ(again.atlas.y, first.atlas.y);
  // The place alone is not enough: the pixels must survive the growth too, so the middle of the
  // glyph is read back.
  EXPECT_EQ(font->atlas()->cpu()->At(first.atlas.x + first.atlas.width / 2, first.atlas.y + first.atlas.height / 2).r,
            255);
}
