#pragma once
// Pointer events of the UI and the interface a component implements to receive them.
#include <functional>
#include <vector>

#include "engine/core/math.hpp"

namespace q {

class GameObject;

struct PointerEvent {
  Vec2 position;       // screen pixels, origin at the lower-left corner, y upward
  Vec2 delta;          // movement since the previous frame
  Vec2 pressPosition;  // where the pointer went down
  float scroll = 0;    // wheel steps this frame, positive away from the user
};

// Marks a component as a receiver of pointer events. The event system sends a press to the
// topmost UI object under the pointer, or to its nearest ancestor that carries an enabled
// component deriving from PointerHandler; every such component on that object gets
// Component::OnPointerDown, and the same components get OnPointerUp when the pointer is released,
// wherever that happens. A component that overrides OnPointerDown without deriving from
// PointerHandler is never called by the UI:
//
//   class MyButton : public q::Component, public q::PointerHandler { ... };
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // Released over the same object that got the press.
  virtual void OnPointerClick(const PointerEvent& /*e*/) {}
  // The pointer moved while held. Return true when handled; otherwise the move is offered to the
  // ancestors' handlers (a button inside a scrolling view lets the view scroll).
  virtual bool OnPointerDrag(const PointerEvent& /*e*/) { return false; }
  // The wheel turned over this object; unhandled turns go to the ancestors like drags.
  virtual bool OnScroll(const PointerEvent& /*e*/) { return false; }
};

// A list of callbacks, run in the order they were added.
template <class... Args>
struct UiEvent {
  std::vector<std::function<void(Args...)>> listeners;

  void AddListener(std::function<void(Args...)> fn) { listeners.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners.clear(); }
  // Runs over a copy, so a listener may add or remove listeners.
  void Invoke(Args... args) const {
    auto copy = listeners;
    for (auto& fn : copy)
      if (fn) fn(args...);
  }
};

}  // namespace q
