/*
 * Lays out text in three steps: the runs are flattened into one list of measured characters, that
 * list is cut into line ranges at line breaks and at the wrap width, and the ranges are placed as
 * lines and glyphs. The steps must run in this order, since each reads what the one before stored
 * in the Layouter. Alignment comes last, as it needs the size of the finished text. Ids and line
 * keys come from process-wide atomic counters, so layouts made on different threads do not share
 * them.
 */
#include "engine/text/text_layout.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include "engine/text/line_breaking.hpp"
#include "engine/text/utf.hpp"

namespace q::text {

namespace {

struct Item {
  char32_t cp;
  std::uint32_t style;
  float advance;
};

// A half-open range of items. The '\n' that ends a paragraph lies in no range, so it never becomes
// a glyph.
struct LineRange {
  std::size_t begin;
  std::size_t end;
  std::uint32_t emptyStyle;  // style that gives an empty line its height
  bool paragraphStart;
};

// Both start at 1, which leaves 0 to layouts and lines that were default-constructed. Relaxed
// order is enough, as only uniqueness matters.
std::atomic<std::uint64_t> nextLayoutId{1};
std::atomic<std::uint64_t> nextLineKey{1};

class Layouter {
 public:
  Layouter(const std::vector<TextRun>& runs, TextMetrics& metrics, const LayoutOptions& options)
      : options_(options) {
    lineMetrics_[0] = metrics.Line(false);
    lineMetrics_[1] = metrics.Line(true);
    styles_.reserve(runs.size());
    for (const TextRun& run : runs) {
      const auto style = static_cast<std::uint32_t>(styles_.size());
      styles_.push_back(run.style);
      for (std::size_t pos = 0; pos < run.text.size();) {
        const char32_t cp = NextCodePoint(run.text, pos);
        if (cp == U'\r') continue;
        // Metrics give the advance for an em size of 1: 0.5 at size 24 makes 12 pixels.
        const float advance =
            IsInvisible(cp) ? 0.0F : metrics.Advance(cp, run.style.bold) * run.style.size;
        items_.push_back(Item{cp, style, advance});
      }
    }
  }

  TextLayout Run() {
    TextLayout layout;
    layout.id = NewLayoutId();
    // Text without characters gets no lines at all, not one empty line. SplitParagraphs relies on
    // at least one item when it reads the item before the end.
    if (items_.empty()) return layout;
    SplitParagraphs();
    Place(layout);
    return layout;
  }

 private:
  bool Wraps() const { return options_.maxWidth > 0; }

  void SplitParagraphs() {
    std::size_t begin = 0;
    while (true) {
      std::size_t end = begin;
      while (end < items_.size() && items_[end].cp != U'\n') ++end;
      if (begin == end) {
        // An empty line takes its height from the '\n' that ends it, or, at the end of the text,
        // from the last item. "a\n" thus gives two lines, the second as high as the style of the
        // '\n'.
        const std::uint32_t style = end < items_.size() ? items_[end].style : items_[end - 1].style;
        ranges_.push_back(LineRange{begin, end, style, true});
      } else {
        BreakParagraph(begin, end);
      }
      if (end == items_.size()) break;
      begin = end + 1;
    }
  }

  // Fills each line as far as it goes. With a width of 50 and advances of 10, "abc defg" reaches
  // 50 after 'd'; 'e' would make 60, so the line ends at the last break, before 'd', and "defg"
  // starts the next.
  void BreakParagraph(std::size_t begin, std::size_t end) {
    std::size_t start = begin;
    while (start < end) {
      std::size_t stop = end;
      if (Wraps()) {
        float pen = 0;
        std::size_t lastBreak = start;
        char32_t lastSolid = 0;
        for (std::size_t i = start; i < end; ++i) {
          const Item& item = items_[i];
          if (i > start && MayBreakBetween(lastSolid, items_[i - 1].cp, item.cp)) lastBreak = i;
          if (!IsBreakingSpace(item.cp)) lastSolid = item.cp;
          // The first item is always taken, however wide, so every line makes progress and the
          // outer loop ends. Spaces and items without advance never overflow; they stay on the
          // line they follow.
          if (i > start && item.advance > 0 && !IsBreakingSpace(item.cp) &&
              pen + item.advance > options_.maxWidth) {
            stop = lastBreak > start ? lastBreak : i;
            break;
          }
          pen += item.advance;
        }
      }
      ranges_.push_back(LineRange{start, stop, items_[start].style, start == begin});
      start = stop;
    }
  }

  void Place(TextLayout& layout) {
    layout.lines.reserve(ranges_.size());
    layout.glyphs.reserve(items_.size());
    // Takes a block of keys in one step; the lines number themselves from its start.
    const std::uint64_t firstKey = nextLineKey.fetch_add(ranges_.size(), std::memory_order_relaxed);
    float y = 0;
    for (const LineRange& range : ranges_) {
      TextLine line;
      line.key = firstKey + layout.lines.size();
      line.paragraphStart = range.paragraphStart;
      line.firstGlyph = layout.glyphs.size();
      line.glyphCount = range.end - range.begin;
      float ascent = 0, descent = 0;
      // Ascent and descent are maximised separately, so glyphs of different sizes share one
      // baseline.
      auto takeMetrics = [&](std::uint32_t styleIndex) {
        const TextStyle& style = styles_[styleIndex];
        const LineMetrics& metrics = lineMetrics_[style.bold ? 1 : 0];
        ascent = std::max(ascent, metrics.ascent * style.size);
        descent = std::max(descent, metrics.descent * style.size);
      };
      if (range.begin == range.end) takeMetrics(range.emptyStyle);
      float pen = 0;
      for (std::size_t i = range.begin; i < range.end; ++i) {
        const Item& item = items_[i];
        takeMetrics(item.style);
        const TextStyle& style = styles_[item.style];
        layout.glyphs.push_back(
            PlacedGlyph{item.cp, pen, style.size, item.advance, style.color, style.bold});
        pen += item.advance;
        if (!IsBreakingSpace(item.cp)) line.width = pen;
      }
      line.y = y;
      // Line spacing adds its room below the text: with ascent 20, descent 5 and spacing 1.2 the
      // line is 30 high and the baseline stays 20 below its top.
      line.height = (ascent + descent) * options_.lineSpacing;
      line.baseline = y + ascent;
      y += line.height;
      layout.width = std::max(layout.width, line.width);
      layout.lines.push_back(line);
    }
    layout.height = y;

    const float boxWidth = Wraps() ? options_.maxWidth : layout.width;
    const float boxHeight = options_.boxHeight > 0 ? options_.boxHeight : layout.height;
    float offsetY = 0;
    // The offset is negative when the text is higher than the box: 120 in a box of 100 starts at
    // -10 here and at -20 when aligned to the bottom.
    if (options_.vertical == VerticalAlign::kMiddle) offsetY = (boxHeight - layout.height) / 2;
    if (options_.vertical == VerticalAlign::kBottom) offsetY = boxHeight - layout.height;
    for (TextLine& line : layout.lines) {
      if (options_.horizontal == HorizontalAlign::kCenter) line.x = (boxWidth - line.width) / 2;
      if (options_.horizontal == HorizontalAlign::kRight) line.x = boxWidth - line.width;
      line.y += offsetY;
      line.baseline += offsetY;
      for (std::size_t i = 0; i < line.glyphCount; ++i)
        layout.glyphs[line.firstGlyph + i].x += line.x;
    }
  }

  LayoutOptions options_;
  std::array<LineMetrics, 2> lineMetrics_;
  std::vector<TextStyle> styles_;
  std::vector<Item> items_;
  std::vector<LineRange> ranges_;
};

}  // namespace

std::uint64_t NewLayoutId() {
  return nextLayoutId.fetch_add(1, std::memory_order_relaxed);
}

TextLayout LayoutText(const std::vector<TextRun>& runs, TextMetrics& metrics,
                      const LayoutOptions& options) {
  return Layouter(runs, metrics, options).Run();
}

TextLayout LayoutRichText(std::string_view markup, const TextStyle& base, TextMetrics& metrics,
                          const LayoutOptions& options) {
  return LayoutText(ParseRichText(markup, base), metrics, options);
}

bool CachedLayout::Update(std::string_view markup, const TextStyle& base,
                          const LayoutOptions& options, TextMetrics& metrics) {
  // Metrics are compared by address. When the same object starts to give other values, Invalidate
  // is needed to get a new layout.
  if (valid_ && markup == markup_ && base == base_ && options == options_ && &metrics == metrics_) {
    return false;
  }
  markup_.assign(markup);
  base_ = base;
  options_ = options;
  metrics_ = &metrics;
  layout_ = LayoutRichText(markup, base, metrics, options);
  valid_ = true;
  return true;
}

}  // namespace q::text
