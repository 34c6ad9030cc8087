// Scrolling texts: the visible range of a long text, scrolling, sticking to the end.
#include "ui_test_support.hpp"

namespace q::testing {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

class ScrollTextTest : public UiTest {
 protected:
  // Builds a feed of exactly 5000 lines; the erase drops the leading break, which would add an
  // empty line. At 20 units a line, the 400-unit view holds 20 of them.
  ScrollTextTest() {
    root = &ui::MakeCanvas("UI");
    ui::TextOptions o;
    o.fontSize = 20;  // lines of 20 units with the test metrics
    feed = &ui::MakeScrollText(*root, "系统频道", ui::Place::Center({0, 0}, {600, 400}), false, o);
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "\n[系]第" + std::to_string(i + 1) + "行";
    text.erase(0, 1);
    feed->text()->text = text;
    Frame();
  }

  GameObject* root = nullptr;
  ScrollText* feed = nullptr;
};

TEST_F(ScrollTextTest, OnlyTheWholeLinesInTheViewAreDrawn) {
  ASSERT_EQ(feed->text()->layout().lines.size(), 5000u);
  EXPECT_FLOAT_EQ(feed->contentHeight(), 100000);
  EXPECT_FLOAT_EQ(feed->maxOffset(), 100000 - 400);
  struct Case {
    float offset;
    Range lines;
  };
  const Case cases[] = {
      // Whole lines only: at 1010, lines 50 and 70 are cut by the edges.
      {0, {0, 20}},   {1000, {50, 70}},      {1010, {51, 70}},
      {-50, {0, 20}}, {99600, {4980, 5000}}, {1e9f, {4980, 5000}},
  };
  for (const Case& c : cases) {
    feed->ScrollTo(c.offset);
    EXPECT_EQ(feed->visibleLines(), c.lines) << c.offset;
    auto [first, last] = c.lines;
    const text::TextLayout& part = feed->text()->LinesLayout(first, last);
    EXPECT_EQ(part.lines.size(), last - first);
    // Each line of the feed opens with a bracket, so this shows the part starts at the beginning
    // of a line.
    EXPECT_EQ(part.glyphs.front().codePoint, U'[');
  }
}

TEST_F(ScrollTextTest, WheelAndDragScroll) {
  Vec2 c = Center(feed->gameObject());
  Frame([&](InputState& in) {
    in.pointer = c;
    in.scroll = -2;  // toward the user: later lines
  });
  EXPECT_FLOAT_EQ(feed->offset(), 2 * feed->wheelStep);
  Frame([&](InputState& in) { in.scroll = 1; });
  EXPECT_FLOAT_EQ(feed->offset(), feed->wheelStep);

  Press(c);
  Frame([&](InputState& in) { in.pointer = c + Vec2{0, 300}; });
  EXPECT_FLOAT_EQ(feed->offset(), feed->wheelStep + 300) << "dragging up pulls later lines in";
  Frame([&](InputState& in) { in.pointer = c + Vec2{0, -5000}; });
  EXPECT_FLOAT_EQ(feed->offset(), 0) << "not above the first line";
  Release(c);
}

// The pointer moves in pixels but the offset is in canvas units, so the distance is divided by the
// scale: 100 / (2/3) = 150.
TEST_F(ScrollTextTest, DragDistanceIsInCanvasUnits) {
  engine.input().screenWidth = 1280;
  engine.input().screenHeight = 720;
  Vec2 c = Center(feed->gameObject());
  Press(c);
  Frame([&](InputState& in) { in.pointer = c + Vec2{0, 100}; });
  EXPECT_NEAR(feed->offset(), 150, 1e-3) << "100 pixels at a scale of 2/3";
  Release(c);
}

TEST_F(ScrollTextTest, StickToBottomFollowsNewLinesUntilScrolledUp) {
  feed->stickToBottom = true;
  feed->ScrollToBottom();
  // No frame runs between the append and the check. With 5001 lines the largest offset is 100020 -
  // 400 = 99620, so the first visible line is 4981.
  feed->text()->text += "\n[系]新的一行";
  EXPECT_EQ(feed->visibleLines(), (Range{4981, 5001}));
  EXPECT_TRUE(feed->atBottom());

  // Scrolling up by five lines releases the hold on the end, though `stickToBottom` stays set;
  // returning to the bottom takes it up again.
  feed->ScrollBy(-100);
  float kept = feed->offset();
  feed->text()->text += "\n[系]又一行";
  EXPECT_FLOAT_EQ(feed->offset(), kept) << "reading older lines is not disturbed";
  feed->ScrollToBottom();
  feed->text()->text += "\n[系]第三行";
  EXPECT_EQ(feed->visibleLines().second, 5003u);
}

// Two lines take 40 of 400 units. The largest offset must then be 0, not -360, or the text would
// be pushed out of place.
TEST_F(ScrollTextTest, ShortTextDoesNotScroll) {
  feed->text()->text = "一行\n两行";
  feed->ScrollTo(500);
  EXPECT_FLOAT_EQ(feed->offset(), 0);
  EXPECT_EQ(feed->visibleLines(), (Range{0, 2}));
  EXPECT_FLOAT_EQ(feed->drawShift(), 0);
}

}  // namespace
}  // namespace q::testing
