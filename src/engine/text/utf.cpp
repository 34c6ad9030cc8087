/*
 * Converts between UTF-8 and code points, and addresses UTF-8 text by UTF-16 units. The functions
 * that read UTF-8 walk it with the one decoder, so they agree on how malformed bytes are replaced.
 * The UTF-16 functions scan from the start of the text on each call.
 */
#include "engine/text/utf.hpp"

namespace q::text {

namespace {

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // `minimum` is the smallest value that needs this many bytes. It catches overlong forms that the
  // lead byte alone doesn't reveal: E0 80 AF decodes to 0x2F, which is below 0x800.
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++pos;  // continuation byte without a lead, or a lead that can never start a valid sequence
    return kReplacementChar;
  }
  // Each continuation byte adds six bits. For E4 BD A0, `cp` goes from 0x4 to 0x13D and then to
  // 0x4F60.
  std::size_t i = 1;
  for (; i < length; ++i) {
    if (pos + i >= utf8.size()) break;
    const auto b = static_cast<unsigned char>(utf8[pos + i]);
    if (!IsContinuation(b)) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (i < length) {
    // `i` is at least 1 here, so decoding loops keep moving forward. E4 BD 41 skips two bytes for
    // one U+FFFD, and the next call reads 'A'.
    pos += i;  // truncated: drop what was read, resume at the offending byte
    return kReplacementChar;
  }
  pos += length;
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementChar;
  return cp;
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  // The byte count is an upper bound, as each code point consumes at least one byte.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(NextCodePoint(utf8, pos));
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf8FromCodePoint(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t cp : codePoints) AppendUtf8(out, cp);
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) units += NextCodePoint(utf8, pos) > 0xFFFF ? 2 : 1;
  return units;
}

std::string Utf16CharAt(std::string_view utf8, std::size_t index) {
  std::size_t unit = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    if (unit == index) return Utf8FromCodePoint(cp);
    unit += cp > 0xFFFF ? 2 : 1;
    if (unit > index) return {};  // second unit of a surrogate pair
  }
  return {};
}

// The limit is tested before a character is decoded, so the result may run one unit over: for 'a',
// U+1F600, 'b', a prefix of 2 units returns the first two characters, which take 3.
std::string Utf16Prefix(std::string_view utf8, std::size_t units) {
  std::string out;
  std::size_t unit = 0;
  for (std::size_t pos = 0; pos < utf8.size() && unit < units;) {
    const char32_t cp = NextCodePoint(utf8, pos);
    AppendUtf8(out, cp);
    unit += cp > 0xFFFF ? 2 : 1;
  }
  return out;
}

}  // namespace q::text
