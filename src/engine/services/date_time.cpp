/*
 * Reads the local clock or a fixed override, writes and parses date texts, and turns dates into
 * day and second counts. Today() goes through Now(), so a fixed time governs both. Parse() checks
 * the ranges of its fields; the counting methods take the fields as they are.
 */
#include "engine/services/date_time.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace q {

namespace {
std::optional<DateTime> fixedNow;

// Days from civil date (proleptic Gregorian), after H. Hinnant's public-domain algorithm.
long long DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // Rounds down for negative years too: y = -1 gives era -1, where plain division would give 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The last constant makes 1970-01-01 day 0: y 1969 gives era 4, yoe 369, doy 306 and doe 135080,
  // and 4 * 146097 + 135080 = 719468.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool ValidDate(int y, int m, int d) {
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= mdays[m - 1] + (m == 2 && leap ? 1 : 0);
}
}  // namespace

void SetFixedNow(std::optional<DateTime> now) {
  fixedNow = now;
}

DateTime DateTime::Now() {
  if (fixedNow) return *fixedNow;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

DateTime DateTime::Today() {
  return Now().Date();
}

std::string DateTime::ToString() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

std::string DateTime::ToShortDateString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/%d/%d", year, month, day);
  return buf;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  std::string s(text);
  DateTime d;
  char tail = 0;
  // The final %c catches a character after the seconds: n becomes 7 and the text is refused. A
  // time cut short gives 4 or 5 and is refused too.
  int n = std::sscanf(s.c_str(), "%d/%d/%d %d:%d:%d%c", &d.year, &d.month, &d.day, &d.hour,
                      &d.minute, &d.second, &tail);
  if (n == 3 || n == 6) {
    if (!ValidDate(d.year, d.month, d.day)) return std::nullopt;
    if (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
      return std::nullopt;
    if (n == 3) d.hour = d.minute = d.second = 0;
    return d;
  }
  return std::nullopt;
}

long long DateTime::DaysSinceEpoch() const {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

long long DateTime::TotalSeconds() const {
  return DaysSinceEpoch() * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace q
