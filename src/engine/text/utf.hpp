#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace q::text {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// Decodes the code point starting at byte `pos` of `utf8` and moves `pos` past it.
// Malformed input (a stray continuation byte, a truncated or overlong sequence, an encoded
// surrogate, a value above U+10FFFF) yields U+FFFD and skips the malformed bytes only, so
// decoding resynchronises on the next valid lead byte. Never reads at or past utf8.size();
// `pos` must be below utf8.size().
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

std::u32string DecodeUtf8(std::string_view utf8);

// Appends the UTF-8 form of `cp`; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
std::string Utf8FromCodePoint(char32_t cp);
std::string EncodeUtf8(std::u32string_view codePoints);

// Number of UTF-16 code units the text takes: one per BMP character (ASCII, CJK),
// two per character outside the BMP (most emoji). Malformed bytes count as one U+FFFD each.
std::size_t Utf16Length(std::string_view utf8);

// The text covered by UTF-16 unit `index`, as UTF-8. A character outside the BMP is returned
// whole at the index of its first unit, and its second unit yields "", so appending
// Utf16CharAt(s, i) for i = 0 .. Utf16Length(s) - 1 rebuilds s (with malformed bytes replaced).
// An index at or past the end yields "".
std::string Utf16CharAt(std::string_view utf8, std::size_t index);

// The first `units` UTF-16 units of the text, as UTF-8; a character outside the BMP whose first
// unit lies inside the prefix is kept whole (consistent with Utf16CharAt).
std::string Utf16Prefix(std::string_view utf8, std::size_t units);

}  // namespace q::text
