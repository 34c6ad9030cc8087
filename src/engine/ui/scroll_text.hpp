#pragma once
// A scrolling view of a long text, such as a feed or a chat history.
#include <cstddef>
#include <utility>

#include "engine/ui/pointer_event.hpp"
#include "engine/ui/text.hpp"

namespace q {

// Sits beside a Text on the same object and scrolls it inside the object's rect: the text wraps
// at the rect's width and may be far taller than it; only the lines that lie whole inside the
// rect are drawn, and drawing is cut at the rect. Dragging moves the text with the pointer; the
// wheel scrolls by wheelStep per step. With stickToBottom, a view that shows the end of the text
// keeps showing the end as lines are added, until the player scrolls up; scrolling back to the end
// sticks again. offset is the distance the text is scrolled up from its start (0 shows the
// first line), in canvas units; a text shorter than the rect does not scroll.
class ScrollText : public Component, public PointerHandler {
 public:
  bool stickToBottom = false;
  bool draggable = true;
  float wheelStep = 120;  // canvas units per wheel step

  Q_CLONEABLE(ScrollText)

  Text* text() const { return gameObject().GetComponent<Text>(); }
  float offset();
  float maxOffset();
  float contentHeight();
  float viewHeight();
  void ScrollTo(float offset);
  void ScrollBy(float delta) { ScrollTo(offset() + delta); }
  void ScrollToTop() { ScrollTo(0); }
  void ScrollToBottom();
  bool atBottom();
  // The lines [first, last) of the text's layout that lie whole in the view: a line cut by the
  // view's edge is not drawn.
  std::pair<std::size_t, std::size_t> visibleLines();
  // How far the layout is moved up when drawn (layout pixels).
  float drawShift();

  bool OnPointerDrag(const PointerEvent& e) override;
  bool OnScroll(const PointerEvent& e) override;

 private:
  void Follow();
  float offset_ = 0;
  bool stuck_ = true;  // showing the end while stickToBottom is on
};

}  // namespace q
