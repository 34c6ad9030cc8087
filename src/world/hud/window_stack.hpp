#pragma once
// The HUD's windows, back to front. The window shown or pressed last lies in front and takes the
// taps; a modal window (a question, the battle, the announcement) dims and blocks everything
// below it and stays in front of the plain windows, even those opened after it; hiding a window
// gives the front to the one below. The windows lie above everything else on the canvas, so no
// HUD button is ever drawn over an open window.
//
// Managers go on opening and closing their windows with SetActive: the stack follows. To add a
// window, build it as a child of the HUD canvas (which carries the stack) and register it once
// the HUD stands:
//
//   stack.Add(window);                                      // a plain window
//   stack.Add(lost, {.modal = true, .close = [&] { ... }}); // a modal one, closed by Esc
//
// Front() and CloseFront() are what a key such as Esc needs.
#include <functional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace q {

class Image;

struct StackOptions {
  // Dims and blocks everything below it while it is open; plain windows opened later go below it.
  bool modal = false;
  // Opens in front even of an open modal window: what follows from that window and belongs
  // over it (the battle's outcome over the battle).
  bool overModal = false;
  // How dark a modal window makes what lies below it (the dim layer's opacity); 0 for a window
  // that covers or dims the screen itself.
  float dim = 0.6f;
  // What closing it from outside does (Esc, CloseFront): the window's own close or cancel
  // handler, so that its manager learns of it. Empty for a window the player must answer in it.
  std::function<void()> close;
};

class WindowStack : public Component {
 public:
  // Makes `window`, a child of this component's object, one of the stack's windows; it is
  // moved above every other child. A window shown at the time is open at once.
  void Add(GameObject& window, StackOptions options = {});
  bool Has(const GameObject& window) const;

  // The open window in front, or null.
  GameObject* Front() const;
  // Closes the front window through its close handler. False when none is open or the front
  // one must be answered (it has no close handler).
  bool CloseFront();
  // Puts an open window in front (of the plain windows only, while a modal one is open and it
  // is not one of those that open over it).
  void BringToFront(GameObject& window);
  // The open windows, back to front.
  std::vector<GameObject*> OpenWindows() const;
  bool ModalOpen() const;
  // The layer that dims and blocks what lies below the front modal window (hidden while none is
  // open).
  GameObject* dimLayer() const { return dimmer_.get(); }

  // Puts the drawing and hit order in line with the stack: done at once on every change, except
  // while the canvas itself is being shown or hidden (then in the next LateUpdate).
  void Arrange();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // A press on a window brings it to the front.
  void Update() override;
  void LateUpdate() override;

  // Used by the windows' own component (window_stack.cpp).
  void Opened(GameObject& window);
  void Closed(GameObject& window);

 private:
  struct Entry {
    Ref<GameObject> window;
    StackOptions options;
  };
  const Entry* EntryOf(const GameObject& window) const;
  GameObject* WindowAt(GameObject* hit) const;
  void Place(GameObject& window);
  void Changed();

  std::vector<Entry> windows_;
  std::vector<Ref<GameObject>> open_;  // back to front
  Ref<GameObject> dimmer_;
  Ref<Image> dimImage_;
  bool dirty_ = false;
  bool deferred_ = true;  // the order waits for the next LateUpdate
};

}  // namespace q
