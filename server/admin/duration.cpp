/*
 * Reads durations such as "1h30m" into seconds and writes seconds back in the same notation, both
 * from one table of units. It also formats Unix times as UTC text.
 */
#include "admin/duration.hpp"

#include <array>
#include <charconv>
#include <ctime>
#include <utility>

namespace quendrith::server {
namespace {

// Largest unit first: format_duration takes each unit out of what the larger ones left.
constexpr std::array<std::pair<char, std::int64_t>, 5> kUnits = {
    {{'w', 7 * 86400}, {'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}}};
constexpr std::int64_t kMaxSeconds = 10LL * 366 * 86400;

}  // namespace

std::optional<std::chrono::seconds> parse_duration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t total = 0;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end) {
    std::int64_t value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    // from_chars accepts a minus sign, so negatives are refused here; a leading space or plus
    // already fails to parse.
    if (error != std::errc() || next == at || value < 0 || value > kMaxSeconds) return std::nullopt;
    at = next;
    std::int64_t scale = 1;
    if (at < end) {
      bool known = false;
      for (const auto& [letter, seconds] : kUnits) {
        if (*at == letter) {
          scale = seconds;
          known = true;
        }
      }
      if (!known) return std::nullopt;
      ++at;
    } else if (total != 0) {
      return std::nullopt;  // "1h30": a unit is missing
    }
    // Dividing the limit avoids overflow in the product below: for weeks, 316224000 / 604800 gives
    // 522, so "523w" is refused.
    if (value > kMaxSeconds / scale) return std::nullopt;
    total += value * scale;
    if (total > kMaxSeconds) return std::nullopt;
  }
  if (total == 0) return std::nullopt;
  return std::chrono::seconds(total);
}

std::string format_duration(std::chrono::seconds duration) {
  std::int64_t left = duration.count();
  if (left <= 0) return "0s";
  std::string text;
  for (const auto& [letter, seconds] : kUnits) {
    if (letter == 'w') continue;  // days read better than weeks
    // Units that come to nothing are left out: 90061 gives 1d with 3661 left, then 1h, 1m and 1s,
    // so "1d1h1m1s", while 3605 gives "1h5s".
    if (left >= seconds) {
      text += std::to_string(left / seconds) + letter;
      left %= seconds;
    }
  }
  return text;
}

std::string format_utc(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

}  // namespace quendrith::server
