/*
 * Drives one text field with fed text, keys and taps, and checks its value, the label that
 * displays it and its two callbacks. The fixture appends the string of each callback to `changes`
 * or `ends`, so a test can check how many calls came and in which order. The typing helpers run a
 * frame after feeding input, and the expectations read the state that frame leaves.
 */
#include "ui_fixture.h"

namespace {
struct FieldFixture : UiTest {
  eng::InputField* field = nullptr;
  eng::Text* shown = nullptr;
  std::vector<std::string> changes, ends;

  void SetUp() override {
    auto& o = Element("Field", Corner({0, 0}, {300, 60}));
    o.AddComponent<eng::UiImage>();
    field = &o.AddComponent<eng::InputField>();
    field->placeholder = "Tell us more";
    auto& t = Element("Text", eng::RectDesc{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}}, &o);
    shown = &t.AddComponent<eng::Text>();
    // The label covers the whole field, so it is taken out of hit testing and a press lands on the
    // field's own image.
    shown->raycastTarget = false;
    field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    scene.FinishBuild();
    Frames(1);
  }
  void Type(const std::string& s) {
    scene.input().FeedText(s);
    Frames(1);
  }
  void Key(const char* name) {
    scene.input().FeedKey(name, true);
    Frames(1);
    scene.input().FeedKey(name, false);
    Frames(1);
  }
};
}  // namespace

TEST_F(FieldFixture, ClickFocusesThenTypingAndBackspaceEditTheText) {
  EXPECT_EQ(shown->text, "Tell us more");
  Type("ignored");
  EXPECT_EQ(field->text(), "") << "typing goes nowhere before the field has the focus";

  Tap({150, 30});
  ASSERT_TRUE(field->focused());
  EXPECT_TRUE(ui.wantsTextInput());
  Type("Nice ");
  Type("caf\xC3\xA9");  // "café": the last character is two bytes
  EXPECT_EQ(field->text(), "Nice caf\xC3\xA9");
  // The trailing bar is the caret: it is only in the label while the field has the focus, not in
  // text().
  EXPECT_EQ(shown->text, "Nice caf\xC3\xA9|");
  Key("Backspace");
  EXPECT_EQ(field->text(), "Nice caf");
  // Each call carries the whole text, not the piece typed, and one Backspace takes off both bytes
  // of the last character.
  EXPECT_EQ(changes, (std::vector<std::string>{"Nice ", "Nice caf\xC3\xA9", "Nice caf"}));
  EXPECT_TRUE(ends.empty());

  Key("Return");
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(ends, std::vector<std::string>{"Nice caf"});
  EXPECT_EQ(shown->text, "Nice caf");
}

TEST_F(FieldFixture, APressElsewhereOrHidingTheFieldEndsTheEdit) {
  Tap({150, 30});
  Type("a");
  Tap({900, 600});
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(ends, std::vector<std::string>{"a"});

  Tap({150, 30});
  field->gameObject().SetActive(false);
  Frames(1);
  EXPECT_FALSE(ui.wantsTextInput());
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(FieldFixture, TheLimitAndControlCharactersAreEnforced) {
  field->characterLimit = 4;
  Tap({150, 30});
  // The literal is split because a hex escape takes in all hex digits after it, here "ef". The
  // newline and \x01 are dropped without using up the limit, so a, b, c and d fill it.
  Type("ab\ncd\x01" "ef");
  EXPECT_EQ(field->text(), "abcd");
  Key("Backspace");
  Key("Backspace");
  Key("Backspace");
  Key("Backspace");
  Key("Backspace");  // on an empty field: nothing, no change call
  EXPECT_EQ(field->text(), "");
  // One call for the typed string as a whole and one for each Backspace that removed something: 1
  // + 4 = 5.
  EXPECT_EQ(changes.size(), 5u);
}
