// What the operator types and what the server makes of it: durations, texts for the players,
// and the metrics text a scraper reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "admin/duration.hpp"
#include "admin/operator_text.hpp"
#include "metrics/prometheus_text.hpp"

namespace quendrith::server {
namespace {

TEST(OperatorInput, Durations) {
  // Parts add up: 1h30m is 3600 + 1800 = 5400. A number without a unit means seconds, but only
  // when it stands alone, so 1h30 is refused. 99999w is about 60 billion seconds, which fits 64
  // bits easily: it is refused for its size, not for overflow.
  const struct {
    const char* text;
    std::optional<long> seconds;
  } cases[] = {{"90", 90},
               {"90s", 90},
               {"30m", 1800},
               {"2h", 7200},
               {"7d", 604800},
               {"1w", 604800},
               {"1h30m", 5400},
               {"1d12h", 129600},
               {"", std::nullopt},
               {"0", std::nullopt},
               {"0s", std::nullopt},
               {"-5m", std::nullopt},
               {"5x", std::nullopt},
               {"1h30", std::nullopt},
               {"h", std::nullopt},
               {"1.5h", std::nullopt},
               {"99999w", std::nullopt},
               {"9223372036854775807s", std::nullopt}};
  for (const auto& c : cases) {
    const auto parsed = parse_duration(c.text);
    if (c.seconds) {
      // Fatal, because the next line reads the value.
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(parsed->count(), *c.seconds) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
    }
  }
  EXPECT_EQ(format_duration(std::chrono::seconds(5400)), "1h30m");
  // Units that are zero are left out, and a week is written as 7d although 1w can be read.
  EXPECT_EQ(format_duration(std::chrono::seconds(604800 + 5)), "7d5s");
  EXPECT_EQ(format_utc(0), "1970-01-01 00:00:00 UTC");
}

TEST(OperatorInput, TextsForPlayersAreOneLine) {
  // No value means the text is refused, while an empty text is accepted and stays empty. Control
  // characters and Unicode line breaks become spaces, and spaces at the ends go: the DEL after
  // "del" turns into a space and is then trimmed away.
  const struct {
    std::string text;
    std::optional<std::string> line;
  } cases[] = {
      {"今晚十点维护", "今晚十点维护"},
      {"  spaces at the ends  ", "spaces at the ends"},
      {"two\nlines", "two lines"},  // would be a second protocol field
      {"cr\rtab\tdel\x7f", "cr tab del"},
      {"c1\xc2\x85next line", "c1 next line"},
      {"line\xe2\x80\xa8separator", "line separator"},
      {"", ""},
      {"\xff\xfe", std::nullopt},      // not UTF-8
      {"\xed\xa0\x80", std::nullopt},  // a surrogate
      {std::string(201, 'a'), std::nullopt},
      {std::string(200, 'a'), std::string(200, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(operator_line(c.text), c.line) << c.text;
  // Characters, not bytes: 200 Chinese characters are 600 bytes.
  std::string chinese;
  for (int i = 0; i < 200; ++i) chinese += "侠";
  EXPECT_EQ(operator_line(chinese), chinese);
  // One character more than the limit, which the line above has just reached.
  EXPECT_FALSE(operator_line(chinese + "侠"));
}

// Inside a label the quote, the backslash and the line feed are escaped; a raw line feed in either
// place would split the line for the scraper.
TEST(OperatorInput, PrometheusTextEscapesLabelsAndHelp) {
  PrometheusText out;
  out.family("m_total", "counter", "Help with a \\ and a\nline feed.");
  out.sample("m_total", std::uint64_t{3}, {{"map", "a\"b\\c\nd"}, {"k", "v"}});
  out.sample("m_seconds", 0.25);
  // Dividing by zero gives infinity in IEEE arithmetic, which the text format spells +Inf.
  out.sample("m_seconds", 1.0 / 0.0);
  EXPECT_EQ(out.text(),
            "# HELP m_total Help with a \\\\ and a\\nline feed.\n"
            "# TYPE m_total counter\n"
            "m_total{map=\"a\\\"b\\\\c\\nd\",k=\"v\"} 3\n"
            "m_seconds 0.25\n"
            "m_seconds +Inf\n");
}

}  // namespace
}  // namespace quendrith::server
