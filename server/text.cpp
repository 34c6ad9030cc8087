/*
 * Decides which typed texts are acceptable, reading UTF-8 one code point at a time. The length and
 * character checks share one strict decoder and stop at its first failure, so malformed bytes
 * never pass. Nicknames are also compared with the game server's own name and run through ICU's
 * string preparation. The only state kept is the ICU profile, opened on first use.
 */
#include "text.hpp"

#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace quendrith::server {
namespace {

// Decodes the code point at `pos` and advances it; nullopt on malformed input.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos) {
  // Needs pos < s.size(). A failure leaves `pos` where it was, so callers must stop there or they
  // would loop forever.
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
  // The sequence takes extra + 1 bytes: a three-byte lead with two bytes left gives 2 <= 2 and is
  // refused.
  if (s.size() - pos <= extra) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(s[pos + i]);
    if ((byte & 0xc0u) != 0x80u) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (byte & 0x3fu);
  }
  // The lead byte does not settle the range: E0 80 80 decodes to 0, below its minimum, and F4 90
  // 80 80 to 0x110000.
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    return std::nullopt;
  }
  pos += extra + 1;
  return value;
}

bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f);
}

// Whether the XMPP resource profile leaves `utf8` as it is. Fails closed: text ICU cannot
// prepare counts as changed.
bool unchanged_by_resourceprep(std::string_view utf8) {
  // Opened once; a failure is kept as null, and every nickname is then refused for the life of the
  // process.
  static UStringPrepProfile* const profile = [] {
    UErrorCode status = U_ZERO_ERROR;
    UStringPrepProfile* p = usprep_openByType(USPREP_RFC3920_RESOURCEPREP, &status);
    return U_SUCCESS(status) ? p : nullptr;
  }();
  if (!profile) return false;
  // Nicknames are a handful of characters; anything longer than this is refused by length.
  std::array<UChar, 128> in{};
  std::array<UChar, 256> out{};
  int32_t in_length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(in.data(), static_cast<int32_t>(in.size()), &in_length, utf8.data(),
                static_cast<int32_t>(utf8.size()), &status);
  // Exactly 128 units fill the buffer with only a warning from ICU, so the length test is what
  // refuses them; 127 is the most that passes.
  if (U_FAILURE(status) || in_length >= static_cast<int32_t>(in.size())) return false;
  const int32_t out_length =
      usprep_prepare(profile, in.data(), in_length, out.data(), static_cast<int32_t>(out.size()),
                     USPREP_DEFAULT, nullptr, &status);
  return U_SUCCESS(status) && out_length == in_length &&
         std::equal(in.begin(), in.begin() + in_length, out.begin());
}

}  // namespace

std::optional<std::size_t> utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = next_code_point(utf8, pos);
    if (!cp) return std::nullopt;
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
  // An exact comparison suffices: a spelling that the profile would turn into this name is changed
  // by it, and so refused. The limit kMaxNicknameUnits is not applied here.
  return utf8 != kOperatorNickname && unchanged_by_resourceprep(utf8);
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
  // Eight two-byte letters count as 8 and pass, although they take 16 bytes; malformed text has no
  // length and fails.
  const auto units = utf16_length(utf8);
  return units && *units >= kMinCredentialUnits && *units <= kMaxCredentialUnits;
}

}  // namespace quendrith::server
