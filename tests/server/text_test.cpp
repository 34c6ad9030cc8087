#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text.hpp"

namespace quendrith::server {
namespace {

TEST(ServerText, CountsUtf16UnitsAndRefusesMalformedUtf8) {
  struct Case {
    std::string text;
    std::optional<std::size_t> units;
  };
  // A hex escape swallows every hex digit after it, so the literal is split before "b". That row
  // counts 1 + 2 + 1 = 4 units.
  const Case cases[] = {
      {"", 0},
      {"abcdefgh", 8},
      {"甲乙丙", 3},
      {"\xF0\x9F\x98\x80", 2},  // outside the BMP: a surrogate pair
      {"a\xF0\x9F\x98\x80"
       "b",
       4},
      {"\xC0\x80", std::nullopt},          // overlong NUL
      {"\xE0\x80\xAF", std::nullopt},      // overlong '/'
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xE7\x94", std::nullopt},          // cut short
      {"\x80", std::nullopt},              // stray continuation byte
  };
  // Comparing optionals keeps the empty string's length of 0 apart from a refusal, which is
  // nullopt.
  for (const auto& c : cases)
    EXPECT_EQ(utf16_length(c.text), c.units) << testing::PrintToString(c.text);
}

TEST(ServerText, CredentialsNeedEightToTenUnits) {
  EXPECT_FALSE(credential_length_ok("1234567"));
  EXPECT_TRUE(credential_length_ok("12345678"));
  EXPECT_TRUE(credential_length_ok("1234567890"));
  EXPECT_FALSE(credential_length_ok("12345678901"));
  EXPECT_TRUE(credential_length_ok("甲乙丙丁戊己庚辛"));  // 8 characters, 24 bytes
  // Five characters outside the BMP are ten units: counted neither in bytes nor code points.
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_TRUE(credential_length_ok(emoji + emoji + emoji + emoji + emoji));
  // 5 × 2 + 1 = 11 units, one over the limit, though only six code points.
  EXPECT_FALSE(credential_length_ok(emoji + emoji + emoji + emoji + emoji + "1"));
}

TEST(ServerText, NicknameCharacters) {
  struct Case {
    std::string nickname;
    bool allowed;
  };
  const Case cases[] = {
      {"甲乙", true},
      {"Ab 12", true},
      {"Tom", true},
      {"tom", true},  // the chat servers keep case, so Tom and tom are two players
      {"郭靖2", true},
      {"a\nb", false},
      {"a\rb", false},
      {"a\tb", false},
      {"a\x7f", false},
      {"a\xC2\x85", false},  // U+0085 (C1 control)
      {"<b>", false},
      {"a<", false},
      {"a>", false},
      {"\xE7\x94", false},
      // What the chat servers would fold into another nickname or refuse.
      {"Ｔｏｍ", false},              // full-width letters: Tom
      {"Tom\u00AD", false},           // soft hyphen: Tom
      {"侠\u200D客", false},          // zero-width joiner: 侠客
      {"侠\u200B客", false},          // zero-width space
      {"\u202E模仿", false},          // right-to-left override
      {"a\u200Fb", false},            // right-to-left mark
      {"剑\xF0\x9F\x97\xA1", false},  // an emoji
      {"\u2163", false},              // Roman numeral four: IV
      {"ｶﾀ", false},                  // half-width katakana
      {"甲\u3000乙", false},          // ideographic space
      {"\uE000", false},              // private use
      {"系统", false},                // the game server's own chat name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nickname_characters_allowed(c.nickname), c.allowed)
        << testing::PrintToString(c.nickname);
  }
}

TEST(ServerText, AccountCharacters) {
  struct Case {
    std::string account;
    bool allowed;
  };
  // The explicit length 9 keeps the embedded NUL and what follows; built from the bare literal,
  // the string would end at "acct" and test nothing about NUL.
  const Case cases[] = {
      {"account1", true},
      {"甲乙丙丁戊己庚辛", true},
      {"<b>acct</b>", true},  // never shown as rich text
      {std::string("acct\0abcd", 9), false},
      {"acct\x01"
       "abcd",
       false},
      {"acct\tabcd", false},
      {"acctabcd\r", false},
      {"acct\x7f"
       "abcd",
       false},
      {"acct\xC2\x85"
       "abc",
       false},  // U+0085 (C1 control)
      {"acct\xE7\x94", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(account_characters_allowed(c.account), c.allowed)
        << testing::PrintToString(c.account);
  }
}

}  // namespace
}  // namespace quendrith::server
