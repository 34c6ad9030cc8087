/*
 * Compares the runs returned by ParseRichText, text and style together, with runs written out by
 * hand. The tables go through ExpectRuns, where R builds an expected run from the base style and
 * the few values a tag changes. Stripping and escaping are then checked with the same parser:
 * StripRichText must give the displayed text, and the output of EscapeForMarkup must come back as
 * one plain run holding what was typed.
 */
#include "engine/text/rich_text.hpp"

#include <gtest/gtest.h>

namespace q::text {

// GoogleTest finds this through argument-dependent lookup, so it has to stay out of the anonymous
// namespace below. The int casts make the channels print as numbers instead of characters, and
// std::dec restores the stream, which the caller goes on using.
void PrintTo(const TextRun& run, std::ostream* os) {
  *os << "{\"" << run.text << "\" #" << std::hex << int(run.style.color.r) << ','
      << int(run.style.color.g) << ',' << int(run.style.color.b) << ',' << int(run.style.color.a)
      << std::dec << " size " << run.style.size << (run.style.bold ? " bold" : "") << "}";
}

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kLime{0, 255, 0, 255};
constexpr Color kYellow{255, 255, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
// The style outside all tags. The default arguments of R repeat these values, so the two must
// change together.
const TextStyle kBase{kWhite, 24.0F, false};

TextRun R(std::string text, Color color = kWhite, float size = 24.0F, bool bold = false) {
  return TextRun{std::move(text), TextStyle{color, size, bold}};
}

struct Case {
  std::string markup;
  std::vector<TextRun> runs;
};

// All cases share one assertion line, so the mark-up is streamed to tell which one failed.
void ExpectRuns(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRichText(c.markup, kBase), c.runs) << c.markup;
  }
}

// Short forms double each digit: #F008 is red 0xFF with alpha 0x88. Without alpha digits the
// colour is opaque. The names grey and gray give equal styles, so two neighbouring tags still come
// back as the single run "xy".
TEST(RichText, ColourForms) {
  ExpectRuns({
      {"<color=#FF0000>红</color>", {R("红", kRed)}},
      {"<color=#ff000080>半</color>", {R("半", {255, 0, 0, 0x80})}},
      {"<color=#F00>x</color>", {R("x", kRed)}},
      {"<color=#F008>x</color>", {R("x", {255, 0, 0, 0x88})}},
      {"<color='#00FF00'>x</color>", {R("x", kLime)}},
      {"<color=\"#FFFF00\">x</color>", {R("x", kYellow)}},
      {"<color=\"#CD661D\">x</color>", {R("x", {0xCD, 0x66, 0x1D, 255})}},
      {"<color=yellow>x</color>", {R("x", kYellow)}},
      {"<color=green>x</color>", {R("x", {0, 128, 0, 255})}},
      {"<color=RED>x</color>", {R("x", kRed)}},
      {"<color=grey>x</color><color=gray>y</color>", {R("xy", {128, 128, 128, 255})}},
      {"<color=lightblue>x</color>", {R("x", {0xAD, 0xD8, 0xE6, 255})}},
      {"<color=orange>x</color>", {R("x", {255, 0xA5, 0, 255})}},
      {"<color='cyan'>x</color>", {R("x", {0, 255, 255, 255})}},
  });
}

// Closing a tag brings back the value that was in force before it: in the five-run case "d" is red
// at size 24 again after </size>. An unclosed tag lasts to the end of the text. A tag pair around
// nothing leaves no run, and the text on its two sides joins, as in "ab".
TEST(RichText, SizeBoldAndNesting) {
  ExpectRuns({
      {"<size=48>大</size>小", {R("大", kWhite, 48), R("小")}},
      {"<size=12.5>x</size>", {R("x", kWhite, 12.5F)}},
      {"<size=\"30\">x</size>", {R("x", kWhite, 30)}},
      {"<b>粗</b>细", {R("粗", kWhite, 24, true), R("细")}},
      {"<color=red>a<size=30>b<b>c</b></size>d</color>e",
       {R("a", kRed), R("b", kRed, 30), R("c", kRed, 30, true), R("d", kRed), R("e")}},
      {"<color=red>a<color=blue>b</color>c</color>d",
       {R("a", kRed), R("b", kBlue), R("c", kRed), R("d")}},
      // Each kind closes its own innermost tag, whatever the order of closing.
      {"<b>a<color=red>b</b>c</color>",
       {R("a", kWhite, 24, true), R("b", kRed, 24, true), R("c", kRed)}},
      {"<color=red>abc", {R("abc", kRed)}},
      {"<b></b>", {}},
      {"a<b></b>b", {R("ab")}},
      // Texts as the game builds them.
      {"<color=yellow>+5金</color><color='#C0C0C0'>3银</color><color='#CD661D'>2铜</color>",
       {R("+5金", kYellow), R("3银", {0xC0, 0xC0, 0xC0, 255}), R("2铜", {0xCD, 0x66, 0x1D, 255})}},
      {"<color=\"#FF8C00\"><size=48>玄晶</size></color>\n<color=\"#00CED1\">描述</color>",
       {R("玄晶", {0xFF, 0x8C, 0, 255}, 48), R("\n"), R("描述", {0, 0xCE, 0xD1, 255})}},
  });
}

// A tag that is not matched exactly is shown as typed, so each input must come back whole, as one
// run in the base style. Tag names are case-sensitive (<B> is text) although colour names are not.
TEST(RichText, MalformedUnknownAndUnmatchedTagsAreText) {
  const std::vector<std::string> literal = {
      "a</color>b</size></b>",
      "<color=#12345>x",
      "<color=#GG0000>x",
      "<color=#FF00000>x",
      "<color=nope>x",
      "<color='#FF0000\">x",
      "<color='#FF0000>x",
      "<color=#FF0000'>x",
      "<color=>x",
      "<color>x",
      "<size=abc>x",
      "<size=-3>x",
      "<size=0>x",
      "<size=2000>x",
      "<size=nan>x",
      "<size=>x",
      "<size=12px>x",
      "<b >x",
      "<B>x",
      "<foo>x</foo>",
      "a < b > c",
      "a<",
      "<",
      "<color=red",
      "<<>>",
  };
  for (const std::string& text : literal) {
    EXPECT_EQ(ParseRichText(text, kBase), (std::vector<TextRun>{R(text)})) << text;
  }
  // A stray '<' does not hide a real tag that follows it.
  ExpectRuns({{"<<b>x</b>", {R("<"), R("x", kWhite, 24, true)}},
              {"1 < 2 <color=red>真</color>", {R("1 < 2 "), R("真", kRed)}}});
}

TEST(RichText, StripKeepsOnlyDisplayedText) {
  EXPECT_EQ(StripRichText("战斗<color=green>胜利</color>"), "战斗胜利");
  EXPECT_EQ(StripRichText("<color=yellow><size=48>售价:1金</size></color>\n说明"),
            "售价:1金\n说明");
  // The first </b> closes the open tag and disappears; the second has nothing left to close and
  // stays visible.
  EXPECT_EQ(StripRichText("<b>a</b></b><bogus>"), "a</b><bogus>");
}

TEST(RichText, EscapedPlayerTextRendersAsTyped) {
  const std::vector<std::string> typed = {
      "<size=200>",
      "</color>",
      "<b>粗</b>",
      "<color=red>",
      "a<",
      "<<",
      "普通的昵称",
      "",
      "<\xE2\x80\x8B"
      "b>",  // the player typed the escape mark itself
  };
  for (const std::string& text : typed) {
    const std::string escaped = EscapeForMarkup(text);
    EXPECT_EQ(StripRichText(escaped), text);
    const auto runs = ParseRichText(escaped, kBase);
    // Empty text gives no runs at all, not one run with an empty string.
    if (text.empty()) {
      EXPECT_TRUE(runs.empty());
    } else {
      EXPECT_EQ(runs, (std::vector<TextRun>{R(text)})) << text;
    }
  }
  // Inside the game's own mark-up, the player's text can neither close nor open a tag, nor
  // combine with what follows it.
  EXPECT_EQ(
      ParseRichText("<color=red>" + EscapeForMarkup("</color><size=200>x") + "</color>!", kBase),
      (std::vector<TextRun>{R("</color><size=200>x", kRed), R("!")}));
  // Joined without escaping, the two parts would spell the tag <b> and only "a" would show.
  EXPECT_EQ(ParseRichText(EscapeForMarkup("a<") + "b>", kBase), (std::vector<TextRun>{R("a<b>")}));
}

}  // namespace
}  // namespace q::text
