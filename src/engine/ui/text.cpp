/*
 * Lays out a Text's string with the shared font metrics and keeps the result until something it
 * depends on changes. Nearly everything goes through layout(), which gathers the rect, style and
 * options, compares them with the cached ones and then reuses, updates or rebuilds the layout. The
 * other methods read that layout to place it, to pick the lines to draw or to cut out a range of
 * them. Version numbers on the string stand in for comparing its contents.
 */
#include "engine/ui/text.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "engine/services/log.hpp"
#include "engine/text/font.hpp"
#include "engine/text/line_breaking.hpp"
#include "engine/text/rich_text.hpp"

namespace q {

namespace {

// Stands in for a font when none could be opened: layouts stay usable (line counts, scrolling)
// even though nothing can be drawn.
class ApproximateMetrics final : public text::TextMetrics {
 public:
  // Widths are in ems: four wide characters and six others come to 4 + 3 = 7.
  float Advance(char32_t cp, bool /*bold*/) override {
    return text::IsBreakableWide(cp) ? 1.0f : 0.5f;
  }
  text::LineMetrics Line(bool /*bold*/) override { return {0.88f, 0.24f}; }
};

text::TextMetrics* chosenMetrics = nullptr;
std::atomic<std::uint64_t> textVersions{1};

text::TextMetrics& DefaultMetrics() {
  // A function-local static is initialised once, on the first call. A failure to open a font is
  // therefore logged once, and the approximation then stays for the rest of the run.
  static std::unique_ptr<text::TextMetrics> metrics = [] {
    std::string error;
    std::unique_ptr<text::TextMetrics> m = text::FontLibrary::Open(error);
    if (!m) {
      Log::Error("界面文字找不到中文字体，排版将按估计的字宽进行：" + error);
      m = std::make_unique<ApproximateMetrics>();
    }
    return m;
  }();
  return *metrics;
}

std::uint8_t Byte(float c) {
  // The clamp comes first so that a component outside 0..1 cannot wrap around in the 8-bit result.
  // A value of 0.5 gives 127.5, which rounds to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.f, 1.f) * 255));
}

text::HorizontalAlign Horizontal(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
      return text::HorizontalAlign::kLeft;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return text::HorizontalAlign::kCenter;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      return text::HorizontalAlign::kRight;
  }
  return text::HorizontalAlign::kLeft;
}

text::VerticalAlign Vertical(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
      return text::VerticalAlign::kTop;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      return text::VerticalAlign::kMiddle;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      return text::VerticalAlign::kBottom;
  }
  return text::VerticalAlign::kTop;
}

}  // namespace

// One counter serves all strings, so a version taken by one is not handed to another. Relaxed
// order is enough because only the uniqueness of the number matters, not the order of other memory
// accesses.
std::uint64_t TextString::NextVersion() {
  return textVersions.fetch_add(1, std::memory_order_relaxed);
}

void Text::SetMetrics(text::TextMetrics* metrics) {
  chosenMetrics = metrics;
}

text::TextMetrics& Text::Metrics() {
  return chosenMetrics ? *chosenMetrics : DefaultMetrics();
}

// The returned reference is to the kept layout, which a later call may change after an edit, so
// take it afresh rather than storing it.
const text::TextLayout& Text::layout() {
  Rect r = rectTransform() ? rectTransform()->rect() : ui::FrameOf(gameObject()).local;
  Color c = drawnColor();
  text::TextStyle style;
  style.color = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
  style.size = std::clamp(fontSize, 0.f, text::kMaxTextSize);
  style.bold = bold;
  text::LayoutOptions options;
  options.maxWidth = wrap ? std::max(r.w, 0.f) : 0;
  options.boxHeight = std::max(r.h, 0.f);
  options.horizontal = Horizontal(alignment);
  options.vertical = Vertical(alignment);
  options.lineSpacing = lineSpacing;
  text::TextMetrics& metrics = Metrics();
  boxWidth_ = r.w;
  // Metrics are compared by address, so switching fonts through SetMetrics rebuilds each layout
  // the next time it is asked for.
  const bool sameLook = valid_ && cachedRich_ == richText && cachedStyle_ == style &&
                        cachedOptions_ == options && cachedMetrics_ == &metrics;
  if (sameLook && cachedVersion_ == text.version()) return layout_.layout();
  // An incremental update is tried only when the look is the same, since the paragraphs it keeps
  // were laid out with the old style and options. If Update declines, everything is laid out
  // again.
  if (!sameLook || !layout_.Update(text.str(), text.unchangedPrefix()))
    layout_.Reset(text.str(), richText, style, options, metrics);
  text.MarkSeen();
  cachedVersion_ = text.version();
  cachedRich_ = richText;
  cachedStyle_ = style;
  cachedOptions_ = options;
  cachedMetrics_ = &metrics;
  valid_ = true;
  return layout_.layout();
}

void Text::EraseFront(std::size_t bytes) {
  bytes = std::min(bytes, text.size());
  // Returning here leaves the version alone, so an empty erase costs no new layout.
  if (bytes == 0) return;
  // Only a layout that is kept anyway is worth keeping current: one never drawn waits.
  const bool dropped = valid_ && (layout(), layout_.DropFront(text.str(), bytes));
  // The comma expression above has already brought the layout up to date and offered it the drop
  // while the string was still whole; erasing earlier would make `bytes` point into the wrong
  // text. When the drop succeeds, the new version is recorded below and the next layout() reuses
  // the result. Otherwise the version differs and layout() does the work.
  text.erase(0, bytes);
  if (!dropped) return;
  text.MarkSeen();
  cachedVersion_ = text.version();
}

Vec2 Text::layoutOrigin() {
  const text::TextLayout& l = layout();
  Rect r = rectTransform() ? rectTransform()->rect() : ui::FrameOf(gameObject()).local;
  float x = r.x;
  if (!wrap) {
    // Without a wrap width the layout's box is as wide as the text; align that box in the rect.
    text::HorizontalAlign h = Horizontal(alignment);
    // In a rect from x = -50 with width 100, a text 60 wide starts at -30 when centred and at -10
    // when aligned right.
    if (h == text::HorizontalAlign::kCenter) x += (r.w - l.width) / 2;
    if (h == text::HorizontalAlign::kRight) x += r.w - l.width;
  }
  // Local space has y upward while the layout runs downward from its top, so the origin is the
  // rect's upper edge.
  return {x, r.y + r.h};
}

std::pair<std::size_t, std::size_t> Text::drawnLines() {
  const text::TextLayout& l = layout();
  if (verticalOverflow == VerticalOverflow::Overflow) return {0, l.lines.size()};
  const float box = cachedOptions_.boxHeight, slack = 0.01f;
  std::size_t first = 0, last = 0;
  bool any = false;
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const text::TextLine& line = l.lines[i];
    bool fits = line.y >= -slack && line.y + line.height <= box + slack;
    if (fits && !any) first = i, any = true;
    if (fits) last = i + 1;
  }
  return any ? std::pair{first, last} : std::pair<std::size_t, std::size_t>{0, 0};
}

// Out-of-range indices are cut to the line count, and a reversed range becomes empty. The result
// may be part_, which the next call with another range overwrites, so a caller can't hold two
// parts at once.
const text::TextLayout& Text::LinesLayout(std::size_t first, std::size_t last) {
  const text::TextLayout& l = layout();
  last = std::min(last, l.lines.size());
  first = std::min(first, last);
  if (first == 0 && last == l.lines.size()) return l;
  if (partOf_ == l.id && partFirst_ == first && partLast_ == last) return part_;
  // A fresh id from the layouter keeps caches of drawn lines from mixing up the parts.
  part_ = text::LayoutText({}, Metrics(), {});
  if (first < last) {
    std::size_t g0 = l.lines[first].firstGlyph;
    std::size_t g1 = l.lines[last - 1].firstGlyph + l.lines[last - 1].glyphCount;
    part_.glyphs.assign(l.glyphs.begin() + static_cast<std::ptrdiff_t>(g0),
                        l.glyphs.begin() + static_cast<std::ptrdiff_t>(g1));
    for (std::size_t i = first; i < last; ++i) {
      text::TextLine line = l.lines[i];
      // Glyph indices must count from the start of the copied glyphs: if the range begins at glyph
      // 40, a line that began at 55 now begins at 15.
      line.firstGlyph -= g0;
      part_.lines.push_back(line);
      part_.width = std::max(part_.width, line.width);
    }
    // The height stays that of the whole layout, while the width is that of the widest line in the
    // range.
    part_.height = l.height;
  }
  partOf_ = l.id;
  partFirst_ = first;
  partLast_ = last;
  return part_;
}

}  // namespace q
