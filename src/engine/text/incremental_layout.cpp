/*
 * Keeps the layout of a growing text current by laying out again only its last paragraph and what
 * follows. Reset lays out everything; Update then changes the end and DropFront the beginning, and
 * when either returns false the stored layout is untouched and the caller can fall back on Reset.
 * tailStart_, tailLine_ and tailState_ give the byte, line and markup state where the last
 * paragraph starts, so they must move together, and headWidth_ is the widest line before it.
 */
#include "engine/text/incremental_layout.hpp"

#include <algorithm>

namespace q::text {

void IncrementalLayout::Reset(std::string_view text, bool rich, const TextStyle& base,
                              const LayoutOptions& options, TextMetrics& metrics) {
  rich_ = rich;
  base_ = base;
  options_ = options;
  metrics_ = &metrics;
  layout_ = TextLayout{};
  tailStart_ = 0;
  tailLine_ = 0;
  tailState_ = RichTextState{};
  headWidth_ = 0;
  deadGlyphs_ = 0;
  Relayout(text);
}

// Earlier lines can be kept only if later text cannot shift them. Vertical alignment other than
// top depends on the total height, and without a maximum width so does centring or right alignment
// on the widest line.
bool IncrementalLayout::Piecewise() const {
  return metrics_ && options_.vertical == VerticalAlign::kTop &&
         (options_.maxWidth > 0 || options_.horizontal == HorizontalAlign::kLeft);
}

// The first `unchanged` bytes must equal those of the previous text; only the count is checked
// here, not the bytes.
bool IncrementalLayout::Update(std::string_view text, std::size_t unchanged) {
  if (!Piecewise() || unchanged < tailStart_ || unchanged > std::min(size_, text.size()))
    return false;
  // From "a\nbc" to "a\nbc\nd", tailStart_ moves from 2 to 5 and only "d" is laid out.
  if (unchanged == size_ && size_ > tailStart_ && text.size() > size_ + 1 && text[size_] == '\n') {
    // A new line after a last paragraph that is whole: that paragraph's lines stay as they are.
    RichTextState state = tailState_;
    // Called only to carry `state` past the break; the runs are dropped.
    Runs(text.substr(tailStart_, size_ + 1 - tailStart_), state);
    headWidth_ = std::max(headWidth_, TailWidth());
    tailLine_ = layout_.lines.size();
    tailStart_ = size_ + 1;
    tailState_ = std::move(state);
  }
  Relayout(text);
  return true;
}

std::vector<TextRun> IncrementalLayout::Runs(std::string_view text, RichTextState& state) const {
  if (rich_) return ParseRichText(text, base_, state);
  std::vector<TextRun> runs;
  if (!text.empty()) runs.push_back({std::string(text), base_});
  return runs;
}

float IncrementalLayout::TailWidth() const {
  float w = 0;
  for (std::size_t i = tailLine_; i < layout_.lines.size(); ++i)
    w = std::max(w, layout_.lines[i].width);
  return w;
}

void IncrementalLayout::Relayout(std::string_view text) {
  // The last paragraph and what follows it, parsed in two pieces so that the state where the
  // new last paragraph starts is known for the next time.
  const std::string_view rest = text.substr(tailStart_);
  RichTextState state = tailState_;
  std::vector<TextRun> runs;
  std::size_t newTail = tailStart_;
  if (const std::size_t lastBreak = rest.rfind('\n'); lastBreak != std::string_view::npos) {
    runs = Runs(rest.substr(0, lastBreak + 1), state);
    newTail = tailStart_ + lastBreak + 1;
  }
  // Copied between the two parses, because the second moves `state` on to the end of the text.
  const RichTextState newTailState = state;
  for (TextRun& run : Runs(text.substr(newTail), state)) runs.push_back(std::move(run));
  const TextLayout tail = LayoutText(runs, *metrics_, options_);

  std::vector<TextLine>& lines = layout_.lines;
  const std::size_t keep = std::min(tailLine_, lines.size());
  float y = 0;
  std::size_t glyphBase = layout_.glyphs.size();
  // The new lines start where the first replaced line stood. With none to replace, as when Update
  // has just closed a paragraph, they go below the last kept line and after the existing glyphs.
  if (keep < lines.size()) {
    y = lines[keep].y;
    glyphBase = lines[keep].firstGlyph;
  } else if (keep > 0) {
    y = lines[keep - 1].y + lines[keep - 1].height;
  }
  lines.resize(keep);
  layout_.glyphs.resize(glyphBase);
  layout_.glyphs.insert(layout_.glyphs.end(), tail.glyphs.begin(), tail.glyphs.end());
  for (TextLine line : tail.lines) {
    line.y += y;
    line.baseline += y;
    line.firstGlyph += glyphBase;
    lines.push_back(line);
  }
  std::size_t newTailLine = lines.size();
  while (newTailLine > keep && !lines[newTailLine - 1].paragraphStart) --newTailLine;
  if (newTailLine > keep) --newTailLine;
  for (std::size_t i = keep; i < newTailLine; ++i)
    headWidth_ = std::max(headWidth_, lines[i].width);
  tailLine_ = newTailLine;
  tailStart_ = newTail;
  tailState_ = newTailState;
  size_ = text.size();
  layout_.width = std::max(headWidth_, TailWidth());
  layout_.height = lines.empty() ? 0 : lines.back().y + lines.back().height;
  // Laid out whole, the layout keeps the alignment's offsets; piecewise it has none.
  if (keep == 0) {
    layout_.width = tail.width;
    layout_.height = tail.height;
  }
  layout_.id = tail.id;
}

// `text` is the text before the cut, and `bytes` may not reach into the last paragraph.
bool IncrementalLayout::DropFront(std::string_view text, std::size_t bytes) {
  if (!Piecewise() || bytes == 0 || bytes > tailStart_ || text.size() != size_) return false;
  // Cut right after a line break: whole paragraphs go. Cut right before one in a text that
  // starts with one: the paragraphs after the first (empty) one go.
  const bool afterBreak = text[bytes - 1] == '\n';
  // text[bytes] is in range: a cut at tailStart_ itself follows a break, so any other lies below
  // it.
  const bool beforeBreak = !afterBreak && text.front() == '\n' && text[bytes] == '\n';
  if (!afterBreak && !beforeBreak) return false;
  if (rich_) {
    RichTextState open;
    ParseRichText(text.substr(0, bytes), base_, open);
    if (!open.empty()) return false;  // what follows would change its look
  }
  const auto breaks =
      static_cast<std::size_t>(std::count(text.begin(), text.begin() + bytes, '\n'));
  // Cutting 3 bytes from "\nab\ncd" leaves "\ncd": one break is counted, so paragraph 1 goes and
  // the empty paragraph 0 stays.
  const std::size_t fromParagraph = afterBreak ? 0 : 1;
  const std::size_t toParagraph = fromParagraph + breaks;
  // The lines where those paragraphs start and where the next one does.
  std::vector<TextLine>& lines = layout_.lines;
  std::size_t from = lines.size(), to = lines.size(), paragraph = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].paragraphStart) continue;
    if (i > 0) ++paragraph;
    if (paragraph == fromParagraph && from == lines.size()) from = i;
    if (paragraph == toParagraph) {
      to = i;
      break;
    }
  }
  // Refuses when no lines were found to remove or the range would run into the tail; nothing has
  // been changed yet.
  if (from >= to || to > tailLine_) return false;
  const float height = lines[to].y - lines[from].y;
  float widest = 0;
  for (std::size_t i = from; i < to; ++i) {
    // The glyphs stay in the array for now, so the remaining firstGlyph values still hold.
    deadGlyphs_ += lines[i].glyphCount;
    widest = std::max(widest, lines[i].width);
  }
  for (std::size_t i = to; i < lines.size(); ++i) {
    lines[i].y -= height;
    lines[i].baseline -= height;
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
              lines.begin() + static_cast<std::ptrdiff_t>(to));
  tailLine_ -= to - from;
  tailStart_ -= bytes;
  size_ -= bytes;
  if (widest >= headWidth_) {  // the widest may have gone
    headWidth_ = 0;
    for (std::size_t i = 0; i < tailLine_; ++i) headWidth_ = std::max(headWidth_, lines[i].width);
  }
  layout_.width = std::max(headWidth_, TailWidth());
  layout_.height -= height;
  layout_.id = NewLayoutId();
  // Compacts once more than half are dead: at 51 of 100, but not at 50.
  if (deadGlyphs_ * 2 > layout_.glyphs.size()) Compact();
  return true;
}

// Copies the glyphs that lines still refer to, in line order; each old firstGlyph must be read
// before it is overwritten.
void IncrementalLayout::Compact() {
  std::vector<PlacedGlyph> live;
  live.reserve(layout_.glyphs.size() - deadGlyphs_);
  for (TextLine& line : layout_.lines) {
    const auto first = layout_.glyphs.begin() + static_cast<std::ptrdiff_t>(line.firstGlyph);
    line.firstGlyph = live.size();
    live.insert(live.end(), first, first + static_cast<std::ptrdiff_t>(line.glyphCount));
  }
  layout_.glyphs = std::move(live);
  deadGlyphs_ = 0;
}

}  // namespace q::text
