#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q::text {

struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct TextStyle {
  Color color;
  float size = 24.0F;  // em size in layout pixels (the UI's reference pixels)
  bool bold = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A stretch of text drawn in one style. Line breaks stay inside the text as '\n'; the layout
// breaks lines there. Adjacent runs always differ in style.
struct TextRun {
  std::string text;
  TextStyle style;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Mark-up understood by ParseRichText:
//   <color=V> ... </color>   V: #RGB, #RGBA, #RRGGBB, #RRGGBBAA or a colour name, bare or in
//                            matching '…' or "…" quotes; hex digits and names in any case
//   <size=N> ... </size>     N: size in pixels, 0 < N <= kMaxTextSize, decimals allowed
//   <b> ... </b>
// Each tag kind keeps its own stack: a closer ends the innermost open tag of its kind. A tag
// that is unknown or malformed, and a closer with nothing open of its kind, is shown as the
// literal text. Tags left open run to the end of the text.
// "<" directly followed by U+200B ZERO WIDTH SPACE is a literal "<"; the U+200B is dropped (this is
// how EscapeForMarkup protects player text).
std::vector<TextRun> ParseRichText(std::string_view markup, const TextStyle& base);

// The tags left open where some mark-up ends. No tag holds a line break, so a text cut right
// after line breaks and parsed piece by piece, each piece from the state the one before left,
// gives the styles the whole text gives.
struct RichTextState {
  std::vector<Color> colors;
  std::vector<float> sizes;
  int boldDepth = 0;
  bool empty() const { return colors.empty() && sizes.empty() && boldDepth == 0; }
  friend bool operator==(const RichTextState&, const RichTextState&) = default;
};
std::vector<TextRun> ParseRichText(std::string_view markup, const TextStyle& base,
                                   RichTextState& state);

// The text as displayed, without tags (same rules as ParseRichText).
std::string StripRichText(std::string_view markup);

// Makes player-supplied text display exactly as typed wherever it is pasted into mark-up: a
// U+200B is put after every '<', so no tag can form from it or across its ends.
// StripRichText(EscapeForMarkup(s)) == s for any valid UTF-8 s.
std::string EscapeForMarkup(std::string_view playerText);

// Parses a colour value as written after "<color=" (quotes already removed).
std::optional<Color> ParseColor(std::string_view value);

inline constexpr float kMaxTextSize = 1000.0F;

}  // namespace q::text
