/*
 * Turns numbers into text and back with to_chars and from_chars, which ignore the locale, so the
 * decimal sign is a point on every system.
 */
#include "engine/services/format.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace q {

std::string FormatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";  // also for -0
  char buf[64];
  // General form changes to an exponent once the value needs more than 7 digits before the point:
  // 1234567 stays plain, 10000000 becomes 1e+07.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  std::string s(buf, r.ptr);
  // Exponent as 1E+07, the form the rest of the game's texts use.
  auto e = s.find('e');
  if (e != std::string::npos) s[e] = 'E';
  return s;
}

std::string FormatFixed2(float v) {
  // The largest float has 39 digits before the point, so sign, point and two decimals still fit.
  char buf[64];
  double d = static_cast<double>(v);
  if (std::abs(d) < 0.005) d = 0;  // no "-0.00"
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

std::string FormatInt(long long v) {
  return std::to_string(v);
}

bool ParseFloat(std::string_view text, float& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  float v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops quietly at the first character it cannot use, so without the pointer check
  // "1.5x" would read as 1.5.
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

}  // namespace q
