#include "engine/text/text_layout.hpp"

#include <gtest/gtest.h>

#include <random>

#include "engine/text/line_breaking.hpp"
#include "engine/text/utf.hpp"

namespace q::text {
namespace {

// Round numbers: wide characters 1 em, everything else half an em, spaces a quarter; ascent
// 0.8 em and descent 0.2 em, so a line of 10 px text is 10 px tall.
class FakeMetrics final : public TextMetrics {
 public:
  float Advance(char32_t cp, bool) override {
    if (IsInvisible(cp)) return 0;
    if (cp == U' ') return 0.25F;
    return IsBreakableWide(cp) || IsClosingPunctuation(cp) || IsOpeningPunctuation(cp) ? 1.0F
                                                                                       : 0.5F;
  }
  LineMetrics Line(bool) override { return LineMetrics{0.8F, 0.2F}; }
};

const TextStyle kBase{Color{}, 10.0F, false};

std::vector<std::string> Lines(const TextLayout& layout) {
  std::vector<std::string> lines;
  for (const TextLine& line : layout.lines) {
    std::string text;
    for (const PlacedGlyph& glyph : layout.LineGlyphs(line)) AppendUtf8(text, glyph.codePoint);
    lines.push_back(text);
  }
  return lines;
}

TextLayout Layout(std::string_view markup, float maxWidth, LayoutOptions options = {}) {
  FakeMetrics metrics;
  options.maxWidth = maxWidth;
  return LayoutRichText(markup, kBase, metrics, options);
}

TEST(TextLayout, BreaksLines) {
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"一二三四五六七八九十", 40, {"一二三四", "五六七八", "九十"}},
      {"一二三四", 0, {"一二三四"}},
      // Closing punctuation never starts a line: the character before it comes along.
      {"一二三，四五", 30, {"一二", "三，四", "五"}},
      {"一二三。」四", 30, {"一二", "三。」", "四"}},
      {"一二三!", 30, {"一二", "三!"}},
      {"好的……走", 30, {"好", "的……", "走"}},
      // Opening punctuation never ends a line.
      {"一二「三四」", 30, {"一二", "「三", "四」"}},
      {"一二（三）", 30, {"一二", "（三）"}},
      // Latin words break at spaces, which stay at the end of their line.
      {"hello world foo", 40, {"hello ", "world ", "foo"}},
      {"abcdefghij", 20, {"abcd", "efgh", "ij"}},
      {"go abcdefghij", 20, {"go ", "abcd", "efgh", "ij"}},
      // Between Chinese and Latin text a line may break; inside a number it may not.
      {"我有100金币", 30, {"我有", "100金", "币"}},
      // Forced breaks.
      {"一二\n三", 0, {"一二", "三"}},
      {"一二\n三四五", 20, {"一二", "三四", "五"}},
      {"\n\n", 0, {"", "", ""}},
      {"一\r\n二\r", 0, {"一", "二"}},
      {"a\n", 0, {"a", ""}},
      {"", 0, {}},
      // A character wider than the line still gets a line of its own.
      {"<size=50>大</size>小", 20, {"大", "小"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(Layout(c.text, c.width)), c.lines) << c.text << " @" << c.width;
  }
}

TEST(TextLayout, WrappedLinesRespectWidthAndPunctuationRules) {
  // Random mixed text without unbreakable stretches longer than a line.
  const std::vector<std::string> pieces = {"江", "湖",  "剑", "侠",  "客", "，", "。", "！",
                                           "、", "「",  "」", "《",  "》", "“",  "”",  "…",
                                           "ab", "Lv9", " ",  "100", "?",  "(",  ")"};
  std::mt19937 random(12345);
  FakeMetrics metrics;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    char32_t previous = 0;
    bool previousLatin = false;
    const int count = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      const std::string& piece = pieces[random() % pieces.size()];
      const char32_t first = DecodeUtf8(piece)[0];
      const bool latin = first < 0x80 && first != U' ';
      // Keep unbreakable stretches (punctuation pairs, Latin words) shorter than a line, so that
      // no line has to break against the rules.
      if ((IsClosingPunctuation(first) && IsClosingPunctuation(previous)) ||
          (IsOpeningPunctuation(first) && IsOpeningPunctuation(previous)) ||
          (latin && previousLatin)) {
        continue;
      }
      text += piece;
      previous = DecodeUtf8(piece).back();
      previousLatin = latin;
    }
    const float width = 60.0F + static_cast<float>(random() % 100);
    const TextLayout layout =
        LayoutText(ParseRichText(text, kBase), metrics, LayoutOptions{.maxWidth = width});
    std::string rebuilt;
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
      const TextLine& line = layout.lines[l];
      const std::u32string chars = DecodeUtf8(Lines(layout)[l]);
      ASSERT_FALSE(chars.empty()) << text;
      EXPECT_LE(line.width, width + 1e-3F) << text;
      if (l > 0) {
        EXPECT_FALSE(IsClosingPunctuation(chars.front())) << text << " line " << l;
      }
      if (l + 1 < layout.lines.size()) {
        const std::size_t last = chars.find_last_not_of(U' ');
        ASSERT_NE(last, std::u32string::npos) << text;
        EXPECT_FALSE(IsOpeningPunctuation(chars[last])) << text << " line " << l;
      }
      rebuilt += Lines(layout)[l];
    }
    EXPECT_EQ(rebuilt, text);
  }
}

TEST(TextLayout, PlacesGlyphsAndAligns) {
  struct Case {
    HorizontalAlign horizontal;
    VerticalAlign vertical;
    float line0x, line1x, line0y;
  };
  // "一二\n三" at 10 px in a 40 × 100 box: lines 20 and 10 wide, 20 tall together.
  const Case cases[] = {
      {HorizontalAlign::kLeft, VerticalAlign::kTop, 0, 0, 0},
      {HorizontalAlign::kCenter, VerticalAlign::kMiddle, 10, 15, 40},
      {HorizontalAlign::kRight, VerticalAlign::kBottom, 20, 30, 80},
  };
  for (const Case& c : cases) {
    const TextLayout layout =
        Layout("一二\n三", 40,
               LayoutOptions{.boxHeight = 100, .horizontal = c.horizontal, .vertical = c.vertical});
    ASSERT_EQ(layout.lines.size(), 2U);
    EXPECT_FLOAT_EQ(layout.lines[0].x, c.line0x);
    EXPECT_FLOAT_EQ(layout.lines[1].x, c.line1x);
    EXPECT_FLOAT_EQ(layout.lines[0].y, c.line0y);
    EXPECT_FLOAT_EQ(layout.lines[1].y, c.line0y + 10);
    EXPECT_FLOAT_EQ(layout.glyphs[1].x, c.line0x + 10);
    EXPECT_FLOAT_EQ(layout.lines[1].baseline, c.line0y + 18);
    EXPECT_FLOAT_EQ(layout.width, 20);
    EXPECT_FLOAT_EQ(layout.height, 20);
  }
  // Without a wrap width, lines align on the widest one.
  const TextLayout centred = Layout("一二三四\n一", 0, {.horizontal = HorizontalAlign::kCenter});
  EXPECT_FLOAT_EQ(centred.lines[1].x, 15);
}

TEST(TextLayout, LineHeightFollowsLargestTextAndSpacing) {
  const TextLayout mixed = Layout("<size=20>大</size>小 ", 0);
  ASSERT_EQ(mixed.lines.size(), 1U);
  EXPECT_FLOAT_EQ(mixed.lines[0].height, 20);
  EXPECT_FLOAT_EQ(mixed.lines[0].baseline, 16);
  EXPECT_FLOAT_EQ(mixed.glyphs[1].x, 20);
  EXPECT_FLOAT_EQ(mixed.glyphs[1].size, 10);
  EXPECT_FLOAT_EQ(mixed.lines[0].width, 30);  // the trailing space does not count

  // An empty line is as tall as the line break that makes it.
  const TextLayout empty = Layout("a\n<size=30>\n</size>b", 0, {.lineSpacing = 1.5F});
  ASSERT_EQ(empty.lines.size(), 3U);
  EXPECT_FLOAT_EQ(empty.lines[0].height, 15);
  EXPECT_FLOAT_EQ(empty.lines[1].height, 45);
  EXPECT_FLOAT_EQ(empty.lines[2].y, 60);
  EXPECT_FLOAT_EQ(empty.height, 75);
}

TEST(TextLayout, EscapedPlayerTextKeepsTheBaseStyle) {
  const TextLayout layout = Layout("昵称：" + EscapeForMarkup("<size=200><color=red>x"), 0);
  EXPECT_EQ(Lines(layout), (std::vector<std::string>{"昵称：<size=200><color=red>x"}));
  for (const PlacedGlyph& glyph : layout.glyphs) {
    EXPECT_EQ(glyph.size, 10);
    EXPECT_EQ(glyph.color, Color{});
  }
}

TEST(CachedLayout, LaysOutAgainOnlyWhenInputChanges) {
  FakeMetrics metrics;
  CachedLayout cached;
  const LayoutOptions options{.maxWidth = 100};
  EXPECT_TRUE(cached.Update("一二", kBase, options, metrics));
  const std::uint64_t first = cached.layout().id;
  EXPECT_FALSE(cached.Update("一二", kBase, options, metrics));
  EXPECT_EQ(cached.layout().id, first);
  EXPECT_TRUE(cached.Update("一二三", kBase, options, metrics));
  EXPECT_EQ(cached.layout().glyphs.size(), 3U);
  EXPECT_TRUE(cached.Update("一二三", TextStyle{Color{}, 20.0F, false}, options, metrics));
  EXPECT_TRUE(cached.Update("一二三", TextStyle{Color{}, 20.0F, false}, {.maxWidth = 30}, metrics));
  EXPECT_EQ(cached.layout().lines.size(), 3U);
  EXPECT_NE(cached.layout().id, first);
}

}  // namespace
}  // namespace q::text
