/*
 * Pins down how malformed UTF-8 is replaced and how text is addressed in UTF-16 units. The
 * decoding tests fix the number of replacement characters for each kind of bad input, and the
 * encoder is checked by decoding its output. The UTF-16 tests then build on that decoding, with a
 * surrogate pair handled as one character.
 */
#include "engine/text/utf.hpp"

#include <gtest/gtest.h>

namespace q::text {
namespace {

constexpr char32_t kBad = kReplacementChar;

TEST(Utf8, DecodesValidAndReplacesMalformedInput) {
  struct Case {
    std::string input;
    std::u32string expected;
  };
  // A broken sequence gives one replacement for the lead and the continuation bytes it claims, but
  // C0 cannot lead, so the AF after it counts separately. A character that interrupts a sequence
  // is kept. Some literals are split because a hex escape would otherwise swallow a following "a"
  // or "A".
  const Case cases[] = {
      {"", U""},
      {"Az", U"Az"},
      {"中文", U"中文"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xC3\xA9", U"aé"},
      {"\x80", {kBad}},  // continuation without a lead
      {"\xFF"
       "a",
       {kBad, U'a'}},        // never a lead byte
      {"\xE4\xB8", {kBad}},  // truncated at the end
      {"\xE4\xB8"
       "A",
       {kBad, U'A'}},                // truncated, resumes on the next char
      {"\xF0\x9F\x98", {kBad}},      // truncated 4-byte sequence
      {"\xC0\xAF", {kBad, kBad}},    // overlong 2-byte
      {"\xE0\x80\xAF", {kBad}},      // overlong 3-byte
      {"\xED\xA0\x80", {kBad}},      // encoded surrogate
      {"\xF4\x90\x80\x80", {kBad}},  // above U+10FFFF
      {"\xE4\xB8\xAD\x80\xE6\x96\x87", {U'中', kBad, U'文'}},  // stray byte between chars
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeUtf8(c.input), c.expected) << testing::PrintToString(c.input);
  }
}

TEST(Utf8, EncodesEveryLengthAndReplacesInvalidCodePoints) {
  // Values on both sides of each change in encoded length, such as U+07FF (two bytes) and U+0800
  // (three).
  for (char32_t cp : {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'中', U'\uFFFF',
                      U'\U00010000', U'\U0010FFFF'}) {
    EXPECT_EQ(DecodeUtf8(Utf8FromCodePoint(cp)), std::u32string(1, cp)) << std::uint32_t(cp);
  }
  EXPECT_EQ(Utf8FromCodePoint(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8FromCodePoint(0x110000), "\xEF\xBF\xBD");
  EXPECT_EQ(EncodeUtf8(U"a中\U0001F600"), "a中\xF0\x9F\x98\x80");
}

TEST(Utf16, LengthCountsCodeUnits) {
  struct Case {
    std::string text;
    std::size_t units;
  };
  const Case cases[] = {
      {"", 0},     {"abc", 3},         {"中文", 2},     {"\xF0\x9F\x98\x80", 2},
      {"a😀中", 4}, {"輸入帳號123", 7}, {"\xFF\xFE", 2}, {"\xE4\xB8", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
}

// Unit 0 is "a", units 1 and 2 are the emoji and unit 3 is the last character. The pair is
// returned whole at its first unit and as nothing at its second, and a prefix ending inside it
// includes all of it.
TEST(Utf16, CharAtAndPrefixTreatSurrogatePairsAsOneCharacter) {
  const std::string text = "a😀中";
  EXPECT_EQ(Utf16CharAt(text, 0), "a");
  EXPECT_EQ(Utf16CharAt(text, 1), "😀");
  EXPECT_EQ(Utf16CharAt(text, 2), "");
  EXPECT_EQ(Utf16CharAt(text, 3), "中");
  EXPECT_EQ(Utf16CharAt(text, 4), "");
  EXPECT_EQ(Utf16CharAt(text, 100), "");

  const std::pair<std::size_t, std::string> prefixes[] = {{0, ""},   {1, "a"},    {2, "a😀"},
                                                          {3, "a😀"}, {4, "a😀中"}, {99, "a😀中"}};
  for (const auto& [units, expected] : prefixes) {
    EXPECT_EQ(Utf16Prefix(text, units), expected) << units;
  }
}

TEST(Utf16, TypingUnitByUnitRebuildsTheText) {
  for (std::string text : {"床前明月光，疑是地上霜。", "ab😀c🎉", "x\xFFy", ""}) {
    std::string typed;
    for (std::size_t i = 0; i < Utf16Length(text); ++i) {
      typed += Utf16CharAt(text, i);
      EXPECT_EQ(typed, Utf16Prefix(text, i + 1));
    }
    // Compared after decoding, because the stray \xFF was typed as U+FFFD and the bytes differ.
    EXPECT_EQ(DecodeUtf8(typed), DecodeUtf8(text));
  }
}

}  // namespace
}  // namespace q::text
