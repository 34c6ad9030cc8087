// The input field: focus, typing in pieces, deleting, masking, limits, ending the edit.
#include "engine/text/utf.hpp"
#include "ui_test_support.hpp"

namespace q::testing {
namespace {

// Fixture with two input fields on one canvas. Only the first has listeners, so `changes` and
// `ends` record nothing about `other`, and a test that moves the focus can still tell whose edit
// ended.
class InputFieldTest : public UiTest {
 protected:
  InputFieldTest() {
    root = &ui::MakeCanvas("UI");
    field = &ui::MakeInput(*root, "账号", ui::Place::Center({0, 200}, {600, 80}), "请输入账号");
    other = &ui::MakeInput(*root, "密码", ui::Place::Center({0, 0}, {600, 80}), "请输入密码");
    field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    Frame();
  }
  // Focus is taken through a tap on the field's centre, not by a direct call, so a field that
  // refuses input can refuse this too.
  void Focus(InputField& f) { Tap(Center(f.gameObject())); }
  std::string Shown(InputField& f) { return f.textComponent->text; }

  GameObject* root = nullptr;
  InputField* field = nullptr;
  InputField* other = nullptr;
  std::vector<std::string> changes;
  std::vector<std::string> ends;
};

// Cuts UTF-8 into pieces of at most `size` bytes, as the platform may deliver it.
std::vector<std::string> Pieces(const std::string& s, std::size_t size) {
  std::vector<std::string> out;
  // The cut ignores character borders, so a three-byte character may be split between two pieces.
  // substr shortens the last piece by itself; a size of 0 would never end the loop.
  for (std::size_t i = 0; i < s.size(); i += size) out.push_back(s.substr(i, size));
  return out;
}

TEST_F(InputFieldTest, PressFocusesAndStartsTextInput) {
  EXPECT_FALSE(field->isFocused());
  EXPECT_TRUE(field->placeholder->activeSelf());
  Focus(*field);
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(events.editing(), field);
  EXPECT_EQ(textInputStarts, 1);
  Type("江湖");
  EXPECT_EQ(field->text(), "江湖");
  EXPECT_FALSE(field->placeholder->activeSelf());
  EXPECT_EQ(changes, (std::vector<std::string>{"江湖"}));

  Focus(*other);  // moving to another field ends this one's edit
  EXPECT_FALSE(field->isFocused());
  EXPECT_TRUE(other->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"江湖"}));
  Type("x");
  EXPECT_EQ(field->text(), "江湖");
  EXPECT_EQ(other->text(), "x");
  // Changing fields costs one stop and one more start, so the counts are 2 and 1 while the second
  // field is being edited.
  EXPECT_EQ(textInputStarts, 2);
  EXPECT_EQ(textInputStops, 1);

  Tap({50, 50});  // a press on nothing ends editing
  EXPECT_FALSE(other->isFocused());
  EXPECT_EQ(events.editing(), nullptr);
  EXPECT_EQ(textInputStops, 2);
}

TEST_F(InputFieldTest, ChineseTypedInPiecesArrivesWhole) {
  const std::string poem = "天地会桃花岛，江湖我来了！春风得意马蹄疾，一日看尽长安花。";
  // The characters of the poem take three bytes each, so no size here is a multiple of a
  // character: 31 bytes are ten characters and one stray byte, 7 are two and one, and 1 splits
  // every character. The field has to keep the unfinished bytes until the rest arrives.
  for (std::size_t size : {31u, 7u, 1u}) {
    field->SetText("");
    Focus(*field);
    for (const std::string& piece : Pieces(poem, size)) Type(piece);
    EXPECT_EQ(field->text(), poem) << "pieces of " << size << " bytes";
    EXPECT_EQ(Shown(*field), poem);
    // Ends the edit, so the next size starts from a new focus and no half character can carry
    // over.
    Tap({50, 50});
  }
  field->SetText("");
  Focus(*field);
  Frame([](InputState& in) {
    // Thirteen characters are 39 bytes, cut into 31 and 8; both pieces reach the field as one
    // string.
    for (const std::string& piece : Pieces("一二三四五六七八九十甲乙丙", 31)) in.typedText += piece;
  });
  EXPECT_EQ(field->text(), "一二三四五六七八九十甲乙丙") << "several pieces in one frame";
}

TEST_F(InputFieldTest, BackspaceRemovesOneCodePoint) {
  struct Case {
    const char* typed;
    const char* after;
  };
  const Case cases[] = {
      {"你好", "你"}, {"a😀", "a"},             // U+1F600, four bytes, two UTF-16 units
      {"😀好", "😀"},   {"侠👍🏽", "侠👍"},  // a skin-tone modifier is a code point of its own
      {"", ""},
  };
  Focus(*field);
  // The field keeps its focus through all cases, so text and caret are reset by hand before each
  // one. The last case types nothing and checks that Backspace on an empty field is harmless.
  for (const Case& c : cases) {
    field->SetText("");
    field->SetCaretPosition(0);
    Type(c.typed);
    Key(Key::Backspace);
    EXPECT_EQ(field->text(), c.after) << c.typed;
  }
}

TEST_F(InputFieldTest, CaretMovesAndEditsInPlace) {
  Focus(*field);
  Type("江湖来了");
  // The caret stands at 4 after typing; two steps left put it at 2, between 湖 and 来. Inserting one
  // character there moves it to 3.
  Key(Key::Left);
  Key(Key::Left);
  Type("我");
  EXPECT_EQ(field->text(), "江湖我来了");
  EXPECT_EQ(field->caretPosition(), 3u);
  Key(Key::Home);
  // Delete takes the character after the caret and leaves the caret at 0, which is why the
  // Backspace that follows finds nothing to remove.
  Key(Key::Delete);
  EXPECT_EQ(field->text(), "湖我来了");
  Key(Key::Backspace);
  EXPECT_EQ(field->text(), "湖我来了") << "nothing before the caret";
  Key(Key::End);
  Type("！");
  EXPECT_EQ(field->text(), "湖我来了！");
}

TEST_F(InputFieldTest, PasswordShowsOneAsteriskPerCodePoint) {
  other->contentType = InputField::ContentType::Password;
  Focus(*other);
  // Four code points, but five UTF-16 units and nine bytes, so the four asterisks show which of
  // them the mask counts. text() still returns the real characters.
  Type("ab你😀");
  EXPECT_EQ(other->text(), "ab你😀");
  EXPECT_EQ(Shown(*other), "****");
  Key(Key::Backspace);
  EXPECT_EQ(Shown(*other), "***");
  other->SetText("12345678");
  EXPECT_EQ(Shown(*other), "********");
}

TEST_F(InputFieldTest, CharacterLimitCountsUtf16Units) {
  field->characterLimit = 5;
  Focus(*field);
  Type("你好😀😀");  // 2 + 2 + 2 units: the second emoji does not fit
  EXPECT_EQ(field->text(), "你好😀");
  EXPECT_EQ(text::Utf16Length(field->text()), 4u);
  Type("😀");
  EXPECT_EQ(field->text(), "你好😀") << "one unit left is not enough for an emoji";
  // Four of five units are used, so `a` fits and `b` is dropped: input that is too long is cut,
  // not refused as a whole.
  Type("ab");
  EXPECT_EQ(field->text(), "你好😀a");
  field->SetText("一二三四五六七");
  EXPECT_EQ(field->text(), "一二三四五");
  // SetText obeys the limit too. Three emoji need six units; cutting at five would halve the
  // third, so only two remain.
  field->SetText("😀😀😀");
  EXPECT_EQ(field->text(), "😀😀");
}

TEST_F(InputFieldTest, OneLineAndRichTextOff) {
  Focus(*field);
  Type("第一\n第二\r\t<size=200>");
  EXPECT_EQ(field->text(), "第一第二<size=200>");
  EXPECT_FALSE(field->textComponent->richText);
  // Four Chinese characters and the ten characters of the tag make 14 glyphs; a parsed tag would
  // leave only four.
  EXPECT_EQ(field->textComponent->layout().glyphs.size(), 14u) << "mark-up is shown as typed";
  field->SetText("甲\n乙");
  EXPECT_EQ(field->text(), "甲乙");
}

TEST_F(InputFieldTest, ReturnEndsEditing) {
  // The text is not cleared between the two keys, so the checks compare with field->text() and not
  // with a fixed string.
  for (q::Key k : {Key::Return, Key::KeypadEnter}) {
    ends.clear();
    Focus(*field);
    Type("侠客");
    bool heldInHandler = false;
    field->onEndEdit.AddListener([&](const std::string&) {
      heldInHandler = engine.input().GetKey(Key::Return) || engine.input().GetKey(Key::KeypadEnter);
    });
    Key(k);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.back(), field->text());
    EXPECT_TRUE(heldInHandler) << "the key is held while onEndEdit runs";
    std::string before = field->text();
    Type("x");
    EXPECT_EQ(field->text(), before) << "typing after the end is not taken";
    // The handler refers to heldInHandler, which dies with this round, so it must be removed here.
    // It was added last, so pop_back leaves the fixture's own listener in place.
    field->onEndEdit.listeners.pop_back();
  }
  Focus(*field);
  EXPECT_TRUE(field->isFocused()) << "a press focuses it again";
}

TEST_F(InputFieldTest, NotInteractableTakesNoFocusAndKeepsItsText) {
  field->SetText("小明");
  field->interactable = false;
  Focus(*field);
  EXPECT_FALSE(field->isFocused());
  Type("x");
  EXPECT_EQ(field->text(), "小明");
  EXPECT_EQ(Shown(*field), "小明");

  field->interactable = true;
  Focus(*field);
  EXPECT_TRUE(field->isFocused());
  field->interactable = false;
  // Clearing `interactable` is a plain assignment; the field gets a frame to notice it and drop
  // the focus.
  Frame();
  EXPECT_FALSE(field->isFocused()) << "made read-only while editing";
  EXPECT_EQ(events.editing(), nullptr);
}

TEST_F(InputFieldTest, HidingTheFieldStopsTextInputQuietly) {
  Focus(*field);
  int stops = textInputStops;
  field->gameObject().SetActive(false);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(textInputStops, stops + 1);
  // Unlike a press elsewhere, hiding the field does not report onEndEdit. No frame is run before
  // these checks, so the edit must stop within SetActive itself.
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(events.editing(), nullptr);
}

TEST_F(InputFieldTest, CaretBlinksAndSitsAfterTheText) {
  Focus(*field);
  Type("一二");
  EXPECT_TRUE(field->caretVisible());
  auto caret = field->CaretRect();
  ASSERT_TRUE(caret);
  Rect r = field->textComponent->rectTransform()->rect();
  EXPECT_NEAR(caret->x + caret->w / 2, r.x + 2 * 32, 1e-3) << "two 32-unit characters";
  int visible = 0;
  // The bounds ask only for roughly half of the 120 frames, so the test does not depend on where
  // in its blink the caret starts.
  for (int i = 0; i < 120; ++i) {
    Frame();
    visible += field->caretVisible() ? 1 : 0;
  }
  EXPECT_GT(visible, 40);
  EXPECT_LT(visible, 80);
}

}  // namespace
}  // namespace q::testing
