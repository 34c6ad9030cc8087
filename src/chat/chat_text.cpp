/*
 * Walks the input once, decoding a sequence at a time and copying its original bytes, so the
 * result is never longer than the input.
 */
#include "chat/chat_text.hpp"

#include <cstdint>

namespace q::chat {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` and its code point, or 0.
std::size_t DecodeOne(std::string_view s, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, out = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, out = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, out = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    out = (out << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF count as malformed: the bytes C0 80 decode
  // to 0, below the two-byte minimum of 0x80, and are refused.
  if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
  return length;
}

bool BreaksLine(char32_t c) {
  return c == '\n' || c == '\r' || c == '\t' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool Allowed(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

std::string CleanChatText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(text, c);
    if (length == 0) {
      // Skips one byte only, so decoding picks up again at the next: in C3 41 the C3 is dropped
      // and the 'A' after it is kept.
      text.remove_prefix(1);
      continue;
    }
    if (BreaksLine(c)) {
      out += ' ';
    } else if (Allowed(c)) {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace q::chat
