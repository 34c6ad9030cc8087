#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/font.hpp"
#include "engine/text/rich_text.hpp"

namespace q::text {

enum class HorizontalAlign { kLeft, kCenter, kRight };
enum class VerticalAlign { kTop, kMiddle, kBottom };

struct LayoutOptions {
  float maxWidth = 0;   // wrapping width in layout pixels; 0 or less: lines break only at '\n'
  float boxHeight = 0;  // height the text is aligned in vertically; 0: the text's own height
  HorizontalAlign horizontal = HorizontalAlign::kLeft;
  VerticalAlign vertical = VerticalAlign::kTop;
  float lineSpacing = 1;  // multiplies every line's natural height
  friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

// A character placed on its line. Spaces and invisible characters are placed too (they have an
// advance but draw nothing), so the glyphs of a layout spell its text without '\n' and '\r'.
// Its baseline is its line's.
struct PlacedGlyph {
  char32_t codePoint = 0;
  float x = 0;     // pen position
  float size = 0;  // em size
  float advance = 0;
  Color color;
  bool bold = false;
};

struct TextLine {
  std::size_t firstGlyph = 0;
  std::size_t glyphCount = 0;
  float x = 0;      // left edge after alignment
  float y = 0;      // top edge
  float width = 0;  // without trailing spaces
  float height = 0;
  float baseline = 0;
  // Unique per line laid out, kept in copies and when the lines around it change (caches of
  // drawn lines key on it: a line's glyphs never change under one key).
  std::uint64_t key = 0;
  bool paragraphStart = false;  // the first line after a '\n' or of the text
};

// Everything in layout pixels, with the origin at the top left of the box (the wrap width and
// box height of the options, or the text's own extent where those are 0). Lines are in order
// from the top. A layout is a plain value: keep it and lay out again only when the text, the
// style or the box changes (CachedLayout does this).
struct TextLayout {
  // Read them through the lines: glyphs no line holds may be left over from lines dropped at
  // the start (IncrementalLayout).
  std::vector<PlacedGlyph> glyphs;
  std::vector<TextLine> lines;
  float width = 0;       // widest line
  float height = 0;      // all lines
  std::uint64_t id = 0;  // unique per LayoutText call and per change of an IncrementalLayout

  std::span<const PlacedGlyph> LineGlyphs(const TextLine& line) const {
    return std::span<const PlacedGlyph>(glyphs).subspan(line.firstGlyph, line.glyphCount);
  }
};

// Breaks lines at '\n' and, with a wrap width, where the line would overflow: between CJK
// characters, after spaces (which hang past the edge), and inside a word only when the word alone
// is wider than the line. No line starts with closing punctuation or ends with opening
// punctuation unless a single unbreakable word fills it. '\r' is dropped.
TextLayout LayoutText(const std::vector<TextRun>& runs, TextMetrics& metrics,
                      const LayoutOptions& options);

TextLayout LayoutRichText(std::string_view markup, const TextStyle& base, TextMetrics& metrics,
                          const LayoutOptions& options);

// An id no layout has had (TextLayout::id), for a layout changed in place.
std::uint64_t NewLayoutId();

// Keeps the layout of one text widget and lays it out again only when its input changed.
class CachedLayout {
 public:
  // Returns true when the layout was rebuilt.
  bool Update(std::string_view markup, const TextStyle& base, const LayoutOptions& options,
              TextMetrics& metrics);
  void Invalidate() { valid_ = false; }
  const TextLayout& layout() const { return layout_; }

 private:
  bool valid_ = false;
  std::string markup_;
  TextStyle base_;
  LayoutOptions options_;
  const TextMetrics* metrics_ = nullptr;
  TextLayout layout_;
};

}  // namespace q::text
