#include "engine/text/line_breaking.hpp"

#include <algorithm>
#include <array>

namespace q::text {

namespace {

constexpr auto kClosing = [] {
  std::array<char32_t, 36> a{U'，', U'。', U'！', U'？', U'；', U'：', U'、', U'）', U'」',
                             U'』', U'】', U'》', U'〉', U'”',  U'’',  U'…',  U'—',  U'·',
                             U'%',  U'％', U'］', U'｝', U'〕', U'〗', U'〙', U'～', U'．',
                             U',',  U'.',  U'!',  U'?',  U';',  U':',  U')',  U']',  U'}'};
  std::sort(a.begin(), a.end());
  return a;
}();

constexpr auto kOpening = [] {
  std::array<char32_t, 16> a{U'（', U'「', U'『', U'【', U'《', U'〈', U'“',  U'‘',
                             U'(',  U'[',  U'{',  U'［', U'｛', U'〔', U'〖', U'〘'};
  std::sort(a.begin(), a.end());
  return a;
}();

}  // namespace

bool IsClosingPunctuation(char32_t cp) {
  return std::binary_search(kClosing.begin(), kClosing.end(), cp);
}

bool IsOpeningPunctuation(char32_t cp) {
  return std::binary_search(kOpening.begin(), kOpening.end(), cp);
}

bool IsBreakableWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x11FF) ||    // hangul jamo
         (cp >= 0x2E80 && cp <= 0x303F) ||    // radicals, ideographic description, CJK symbols
         (cp >= 0x3040 && cp <= 0x9FFF) ||    // kana, bopomofo, hangul compatibility, CJK
         (cp >= 0xA960 && cp <= 0xA97F) ||    // hangul jamo extended
         (cp >= 0xAC00 && cp <= 0xD7AF) ||    // hangul syllables
         (cp >= 0xF900 && cp <= 0xFAFF) ||    // compatibility ideographs
         (cp >= 0xFE30 && cp <= 0xFE4F) ||    // compatibility forms
         (cp >= 0xFF00 && cp <= 0xFFEF) ||    // full-width and half-width forms
         (cp >= 0x1F000 && cp <= 0x1FAFF) ||  // emoji and pictographs
         (cp >= 0x20000 && cp <= 0x3FFFF);    // supplementary ideographs
}

bool IsBreakingSpace(char32_t cp) {
  return cp == U' ' || cp == U'\t' || cp == 0x200B;
}

bool MayBreakBetween(char32_t lastSolid, char32_t before, char32_t after) {
  if (IsOpeningPunctuation(lastSolid) || IsClosingPunctuation(after)) return false;
  if (IsBreakingSpace(after)) return false;  // spaces stay at the end of the line they follow
  if (IsBreakingSpace(before)) return true;
  return IsBreakableWide(before) || IsBreakableWide(after);
}

}  // namespace q::text
