/*
 * Checks the whole text first, then copies it unit by unit into one line and trims it.
 */
#include "admin/operator_text.hpp"

#include "text.hpp"

namespace quendrith::server {

std::optional<std::string> operator_line(std::string_view text, std::size_t max_chars) {
  if (!utf16_length(text)) return std::nullopt;
  std::string line;
  line.reserve(text.size());
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The first byte alone gives the length: 0x41 stands for one byte, 0xc3 starts two, 0xe2 three
    // and 0xf0 four. That is enough, and unit[1] below exists, because malformed text was turned
    // away above.
    const std::size_t size = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
    const std::string_view unit = text.substr(i, size);
    const bool control = byte < 0x20 || byte == 0x7f ||
                         (byte == 0xc2 && static_cast<unsigned char>(unit[1]) < 0xa0) ||
                         unit == "\u2028" || unit == "\u2029";
    if (control) {
      line += ' ';
    } else {
      line += unit;
    }
    ++chars;
    i += size;
  }
  const auto first = line.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  if (chars > max_chars) {
    // Counted before trimming: what the operator typed is what is too long.
    return std::nullopt;
  }
  return line;
}

}  // namespace quendrith::server
