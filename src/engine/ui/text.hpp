#pragma once
// Text widgets: a laid-out text, with or without rich-text mark-up, in its rect.
#include <cstddef>
#include <string>
#include <utility>

#include "engine/text/incremental_layout.hpp"
#include "engine/text/text_layout.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/text_string.hpp"

namespace q {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// A text drawn in its rect, in canvas units (fontSize is the em size in reference pixels).
// With richText on, `text` is mark-up (<color=…>, <size=…>, <b>); text that a player typed must
// be passed through q::text::EscapeForMarkup before it is put into such a text. With richText
// off, the text is shown exactly as it is.
//
// The layout is kept and made again only when the text, the style, the rect or the font changes
// (the text counts its changes: reading layout() every frame compares nothing). A text changed
// only at its end (`text += line`) lays out again only from the start of its last paragraph
// before the change; EraseFront drops lines from the start. So a long log costs only what
// changes in it.
class Text : public Graphic {
 public:
  enum class VerticalOverflow { Overflow, Truncate };

  TextString text;
  float fontSize = 28;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool bold = false;
  float lineSpacing = 1;
  bool wrap = true;  // break lines at the rect's width; off: only at line feeds
  // Truncate: only the lines that fit the rect's height entirely are drawn.
  VerticalOverflow verticalOverflow = VerticalOverflow::Overflow;
  // Moves the drawn text within its rect (local units); an input field slides its text with it
  // to keep the caret in view.
  Vec2 contentOffset;

  Text() { color = Color::Bytes(50, 50, 50); }
  Q_CLONEABLE(Text)

  // The layout for the current text, style and rect, in layout pixels from the top-left of its
  // box (see layoutOrigin).
  const text::TextLayout& layout();
  // Where the layout's origin (the top-left of its box) lies in this element's local space.
  Vec2 layoutOrigin();
  float preferredWidth() { return layout().width; }
  float preferredHeight() { return layout().height; }
  // The lines [first, last) that verticalOverflow lets be drawn.
  std::pair<std::size_t, std::size_t> drawnLines();
  // Removes the first `bytes` of the text. When they end right after a line break (or the text
  // starts with one and they end right before one, as in a log whose entries each begin with a
  // line break) and leave no mark-up open, the layout only loses their lines.
  void EraseFront(std::size_t bytes);
  // Lines [first, last) of layout() as a layout of their own, at the same positions; kept until
  // the range or the layout changes.
  const text::TextLayout& LinesLayout(std::size_t first, std::size_t last);

  // The font metrics every Text lays out with. Set it to the font the renderer draws with;
  // until then the game's Chinese font is opened on first use, and if none exists an
  // approximation (CJK one em wide, others half) keeps layouts usable without drawing.
  static void SetMetrics(text::TextMetrics* metrics);
  static text::TextMetrics& Metrics();

 private:
  bool valid_ = false;
  std::uint64_t cachedVersion_ = 0;
  bool cachedRich_ = true;
  text::TextStyle cachedStyle_;
  text::LayoutOptions cachedOptions_;
  const text::TextMetrics* cachedMetrics_ = nullptr;
  text::IncrementalLayout layout_;
  float boxWidth_ = 0;

  std::uint64_t partOf_ = 0;
  std::size_t partFirst_ = 0, partLast_ = 0;
  text::TextLayout part_;
};

}  // namespace q
