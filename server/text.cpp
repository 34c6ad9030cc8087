/*
 * Walks UTF-8 text one code point at a time to count it in UTF-16 units and to refuse unwanted
 * characters. The public loops share one decoder that moves their position forward, and they stop
 * at the first malformed sequence. Empty text passes the character checks, so a minimum length has
 * to come from the length check.
 */
#include "text.hpp"

#include <cstdint>

namespace quendrith::server {
namespace {

// Decodes the code point at `pos` and advances it; nullopt on malformed input.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t extra = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    extra = 1;
    value = lead & 0x1fu;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    extra = 2;
    value = lead & 0x0fu;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    extra = 3;
    value = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Refuses a sequence cut off by the end of the text before its bytes are read: with extra 2, at
  // least three bytes must remain.
  if (s.size() - pos <= extra) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(s[pos + i]);
    if ((byte & 0xc0u) != 0x80u) return std::nullopt;
    value = (value << 6) | (byte & 0x3fu);
  }
  // The minimum catches overlong forms that the lead byte lets through: e0 80 80 decodes to 0,
  // below 0x800.
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    return std::nullopt;
  }
  pos += extra + 1;
  return value;
}

bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f);
}

}  // namespace

std::optional<std::size_t> utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = next_code_point(utf8, pos);
    if (!cp) return std::nullopt;
    // Code points from U+10000 up take a surrogate pair, so U+1F600 counts as 2.
    units += *cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

bool nickname_characters_allowed(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = next_code_point(utf8, pos);
    if (!cp) return false;
    if (is_control(*cp) || *cp == U'<' || *cp == U'>') return false;
  }
  return true;
}

bool account_characters_allowed(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = next_code_point(utf8, pos);
    if (!cp || is_control(*cp)) return false;
  }
  return true;
}

bool credential_length_ok(std::string_view utf8) {
  const auto units = utf16_length(utf8);
  return units && *units >= kMinCredentialUnits && *units <= kMaxCredentialUnits;
}

}  // namespace quendrith::server
