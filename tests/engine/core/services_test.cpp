// Number texts, random ranges, dates, and the preference store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/services/date_time.hpp"
#include "engine/services/format.hpp"
#include "engine/services/random.hpp"
#include "engine/services/storage.hpp"

namespace {

TEST(Format, NumberTexts) {
  struct Case {
    float v;
    const char* general;
    const char* fixed2;
  };
  // The general text keeps at most seven significant digits and drops trailing zeros, so
  // 7.7000003f reads 7.7, and 1e7f switches to an exponent. The fixed text loses the sign when it
  // rounds to zero: -0.001 gives 0.00.
  for (Case c :
       {Case{16.5f, "16.5", "16.50"}, Case{33.333336f, "33.33334", "33.33"},
        Case{100.f / 3.f, "33.33333", "33.33"}, Case{100.f, "100", "100.00"},
        Case{0.05f, "0.05", "0.05"}, Case{7.7000003f, "7.7", "7.70"}, Case{0.f, "0", "0.00"},
        Case{-3.25f, "-3.25", "-3.25"}, Case{12.5f, "12.5", "12.50"},
        Case{-0.001f, "-0.001", "0.00"}, Case{1e7f, "1E+07", "10000000.00"}}) {
    EXPECT_EQ(q::FormatFloat(c.v), c.general) << c.v;
    EXPECT_EQ(q::FormatFixed2(c.v), c.fixed2) << c.v;
  }
  EXPECT_EQ(q::FormatInt(-42), "-42");
}

TEST(Format, ParseFloatAcceptsBlanksAndRejectsJunk) {
  float v = -1;
  EXPECT_TRUE(q::ParseFloat(" 12.50 ", v));
  EXPECT_FLOAT_EQ(v, 12.5f);
  EXPECT_TRUE(q::ParseFloat("-3", v));
  EXPECT_FLOAT_EQ(v, -3);
  for (const char* bad : {"", " ", "(1.5", "1.5)", "abc", "1,5"}) {
    // Set to a known value so that a failed parse can be seen to leave the output alone.
    v = 9;
    EXPECT_FALSE(q::ParseFloat(bad, v)) << bad;
    EXPECT_EQ(v, 9);
  }
}

TEST(Random, IntegerDrawsExcludeTheUpperEndRealDrawsIncludeBoth) {
  // A fixed seed gives the same draws on each run.
  q::Random::Seed(1);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    int n = q::Random::Range(0, 3);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 3);
    sawLow |= n == 0;
    sawHigh |= n == 2;
    float f = q::Random::Range(0.f, 1.f);
    ASSERT_GE(f, 0.f);
    ASSERT_LE(f, 1.f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // Equal ends leave no integer below the upper one; the lower end comes back.
  EXPECT_EQ(q::Random::Range(5, 5), 5);
  EXPECT_FLOAT_EQ(q::Random::Range(2.f, 2.f), 2.f);
}

TEST(DateTime, TextRoundTripAndDayCounts) {
  q::DateTime t{2026, 1, 5, 9, 5, 7};
  // Minutes and seconds are padded to two digits; month, day and hour are not.
  EXPECT_EQ(t.ToString(), "2026/1/5 9:05:07");
  EXPECT_EQ(t.ToShortDateString(), "2026/1/5");
  EXPECT_EQ(q::DateTime::Parse(t.ToString()), t);
  EXPECT_EQ(q::DateTime::Parse("2026/1/5"), t.Date());
  for (const char* bad : {"", "2026/2/30", "2026/13/1", "2026/1/5 24:00:00", "yesterday"})
    EXPECT_FALSE(q::DateTime::Parse(bad)) << bad;
  // 2024 is a leap year, hence 366.
  EXPECT_EQ((q::DateTime{2025, 1, 1}.DaysSinceEpoch() - q::DateTime{2024, 1, 1}.DaysSinceEpoch()),
            366);
}

TEST(PlayerPrefs, ValuesSurviveAReloadFromTheDataDirectory) {
  // The process id keeps test runs going on at once out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("qprefs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ::setenv("QUENDRITH_DATA_DIR", dir.c_str(), 1);
  q::PlayerPrefs::Reload();
  EXPECT_EQ(q::PlayerPrefs::GetString("输入账号"), "");
  q::PlayerPrefs::SetString("输入账号", "账号12345");
  q::PlayerPrefs::SetInt("n", 3);
  // Reloading makes the checks below read what reached the directory, not values left in memory.
  q::PlayerPrefs::Reload();
  EXPECT_EQ(q::PlayerPrefs::GetString("输入账号"), "账号12345");
  EXPECT_EQ(q::PlayerPrefs::GetInt("n"), 3);
  EXPECT_EQ(q::PlayerPrefs::GetInt("输入账号", -1), -1);  // wrong type: the fallback
  std::filesystem::remove_all(dir);
  ::unsetenv("QUENDRITH_DATA_DIR");
  // With the variable unset, this drops the test's values before other tests use the store.
  q::PlayerPrefs::Reload();
}

}  // namespace
