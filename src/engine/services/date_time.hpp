#pragma once
// Local date and time, with the text form of the device's culture ("2026/12/23 13:57:39",
// dates "2026/12/23") and its parse.
#include <optional>
#include <string>
#include <string_view>

namespace q {

struct DateTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;

  static DateTime Now();
  static DateTime Today();  // today at midnight
  static std::optional<DateTime> Parse(std::string_view text);

  std::string ToString() const;           // date and time
  std::string ToShortDateString() const;  // date only
  DateTime Date() const { return {year, month, day, 0, 0, 0}; }
  long long DaysSinceEpoch() const;  // whole days since 1970-01-01
  long long TotalSeconds() const;    // seconds since 1970-01-01 00:00 (local clock)
  auto operator<=>(const DateTime&) const = default;
};

// Tests and tools may fix the clock; nullopt returns to the real one.
void SetFixedNow(std::optional<DateTime> now);

}  // namespace q
