#pragma once
// The layout of a text that grows at its end and loses lines at its start (a feed, a chat log),
// kept up to date by laying out only what changed: an edit at the end lays out again from the
// start of the paragraph it falls in; dropping the first paragraphs drops their lines and moves
// the others up. The result is the layout the whole text would get.
//
// Piecewise work needs the text aligned to the top, and either wrapped or aligned left (other
// alignments move every line when one changes); otherwise Update and DropFront decline and the
// caller lays out whole with Reset.
#include <cstddef>
#include <string_view>

#include "engine/text/rich_text.hpp"
#include "engine/text/text_layout.hpp"

namespace q::text {

class IncrementalLayout {
 public:
  // Lays out `text` whole: mark-up when `rich`, else shown as it is in `base`.
  void Reset(std::string_view text, bool rich, const TextStyle& base, const LayoutOptions& options,
             TextMetrics& metrics);
  // `text` is the text laid out, changed from byte `unchanged` on (it is the same before). Lays
  // out again from the start of the paragraph that byte falls in (a new line appended after
  // the last one lays out only itself); false, with nothing done, when that lies before the last
  // paragraph or the layout cannot be done piecewise.
  bool Update(std::string_view text, std::size_t unchanged);
  // The first `bytes` of `text` (the text laid out) are about to go. Drops the lines of the
  // paragraphs they hold: when they end right after a line break, or the text starts with one
  // and they end right before one (then the first, empty, line stays). False, with nothing done,
  // when they end elsewhere, reach into the last paragraph or leave mark-up open.
  bool DropFront(std::string_view text, std::size_t bytes);

  const TextLayout& layout() const { return layout_; }
  std::size_t size() const { return size_; }  // bytes laid out

 private:
  bool Piecewise() const;
  std::vector<TextRun> Runs(std::string_view text, RichTextState& state) const;
  void Relayout(std::string_view text);  // from tailStart_ to the end
  void Compact();
  float TailWidth() const;

  TextLayout layout_;
  bool rich_ = true;
  TextStyle base_;
  LayoutOptions options_;
  TextMetrics* metrics_ = nullptr;
  std::size_t size_ = 0;
  // The last paragraph: where it starts in the text, its first line, the mark-up open there.
  std::size_t tailStart_ = 0;
  std::size_t tailLine_ = 0;
  RichTextState tailState_;
  float headWidth_ = 0;         // widest line before the last paragraph
  std::size_t deadGlyphs_ = 0;  // glyphs of dropped lines still in the layout's vector
};

}  // namespace q::text
