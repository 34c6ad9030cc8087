/*
 * Maps a scroll offset onto the laid-out lines of the Text on the same object. Drags and wheel
 * turns go through ScrollBy to ScrollTo, which clamps the offset and records whether it rests at
 * the end. Text and rect can change between calls, so offset() runs Follow before it reads the
 * value.
 */
#include "engine/ui/scroll_text.hpp"

#include <algorithm>

#include "engine/ui/graphic.hpp"

namespace q {

namespace ui {
bool ClipsChildren(const GameObject& obj) {
  for (auto& c : obj.components()) {
    if (!c->enabled()) continue;
    if (dynamic_cast<const RectMask*>(c.get()) || dynamic_cast<const ScrollText*>(c.get()))
      return true;
  }
  return false;
}
}  // namespace ui

float ScrollText::contentHeight() {
  Text* t = text();
  return t ? t->layout().height : 0;
}

float ScrollText::viewHeight() {
  auto* rt = gameObject().GetComponent<RectTransform>();
  return std::max(0.f, rt ? rt->rect().h : ui::FrameOf(gameObject()).local.h);
}

float ScrollText::maxOffset() {
  return std::max(0.f, contentHeight() - viewHeight());
}

// With content 500 high in a view of 200, the end is at 300. When a line of 30 is added, a stuck
// view moves on to 330 and any other stays put. The clamp pulls the offset back when the text
// shrinks.
void ScrollText::Follow() {
  float top = maxOffset();
  if (stickToBottom && stuck_) offset_ = top;
  offset_ = std::clamp(offset_, 0.f, top);
}

float ScrollText::offset() {
  Follow();
  return offset_;
}

void ScrollText::ScrollTo(float o) {
  if (o != o) return;  // NaN
  float top = maxOffset();
  offset_ = std::clamp(o, 0.f, top);
  // Half a unit of tolerance absorbs rounding: with the end at 300, 299.6 still sticks and 299
  // does not.
  stuck_ = offset_ >= top - 0.5f;
}

void ScrollText::ScrollToBottom() {
  ScrollTo(maxOffset());
}

bool ScrollText::atBottom() {
  return offset() >= maxOffset() - 0.5f;
}

// Adding the first line's y cancels the vertical alignment of a text taller than the view, so
// offset 0 puts that line at the view's top. A text that fits is not shifted and keeps its
// alignment.
float ScrollText::drawShift() {
  Text* t = text();
  if (!t) return 0;
  const text::TextLayout& l = t->layout();
  if (l.lines.empty() || l.height <= viewHeight()) return 0;
  return l.lines.front().y + offset();
}

std::pair<std::size_t, std::size_t> ScrollText::visibleLines() {
  Text* t = text();
  if (!t) return {0, 0};
  const text::TextLayout& l = t->layout();
  // Whole lines only: a line cut by the view's edge is left out. A view lower than one line
  // shows the lines it cuts rather than nothing.
  constexpr float kSlack = 0.5f;
  float top = drawShift(), bottom = top + viewHeight();
  auto whole = std::partition_point(l.lines.begin(), l.lines.end(),
                                    [&](const text::TextLine& ln) { return ln.y < top - kSlack; });
  auto wholeEnd = std::partition_point(whole, l.lines.end(), [&](const text::TextLine& ln) {
    return ln.y + ln.height <= bottom + kSlack;
  });
  if (whole != wholeEnd)
    return {static_cast<std::size_t>(whole - l.lines.begin()),
            static_cast<std::size_t>(wholeEnd - l.lines.begin())};
  auto first = std::partition_point(l.lines.begin(), l.lines.end(), [&](const text::TextLine& ln) {
    return ln.y + ln.height <= top;
  });
  auto last = std::partition_point(first, l.lines.end(),
                                   [&](const text::TextLine& ln) { return ln.y < bottom; });
  return {static_cast<std::size_t>(first - l.lines.begin()),
          static_cast<std::size_t>(last - l.lines.begin())};
}

bool ScrollText::OnPointerDrag(const PointerEvent& e) {
  if (!draggable) return false;
  // Pixels become local units, so the text keeps pace with the pointer: 10 pixels at a canvas
  // scale of 2 and an element scale of 1 scroll by 5.
  float scale = ui::ScreenScaleOf(gameObject()) * std::abs(ui::FrameOf(gameObject()).scale.y);
  if (scale <= 0) return false;
  // Dragging upward pulls later lines into view.
  ScrollBy(e.delta.y / scale);
  return true;
}

bool ScrollText::OnScroll(const PointerEvent& e) {
  ScrollBy(-e.scroll * wheelStep);
  return true;
}

}  // namespace q
