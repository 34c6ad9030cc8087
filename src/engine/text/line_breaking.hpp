#pragma once

namespace q::text {

// Character classes for breaking Chinese and Latin text into lines.

// Must not begin a line: closing brackets and quotes, sentence and clause punctuation,
// ellipsis and dash, percent signs.
bool IsClosingPunctuation(char32_t cp);
// Must not end a line: opening brackets and quotes.
bool IsOpeningPunctuation(char32_t cp);
// Characters between which a line may break: CJK ideographs and symbols, kana, hangul,
// full-width forms, emoji.
bool IsBreakableWide(char32_t cp);
bool IsBreakingSpace(char32_t cp);

// Whether a line may break between `before` and `after`. `lastSolid` is the last character
// before the break that is not a space: opening punctuation holds on to what follows it even
// across spaces.
bool MayBreakBetween(char32_t lastSolid, char32_t before, char32_t after);

}  // namespace q::text
