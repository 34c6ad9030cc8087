#pragma once
// The UI's pointer and keyboard handling: ray casts, presses, clicks, drags, focus of the
// input field.
#include <functional>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/pointer_event.hpp"

namespace q {

class Graphic;
class Selectable;
class InputField;

struct RaycastHit {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
};

// One per engine: registers itself with the engine when made and leaves when destroyed.
// Every frame, right after the input is known, it
//  - presses: sends OnPointerDown to the press target, the topmost hit object or its nearest
//    ancestor with a PointerHandler (see pointer_event.hpp); the press selects the Selectable
//    there (an input field starts editing) and a press anywhere else deselects;
//  - moves: sends OnPointerDrag to the press target (bubbling up until handled) while held;
//  - releases: sends OnPointerUp to the press target, and OnPointerClick when the release is over
//    the same target (a Button runs onClick);
//  - turns the wheel: OnScroll to the topmost hit, bubbling up until handled;
//  - types: gives typed text and the editing keys to the input field being edited.
class EventSystem : public EngineSystem {
 public:
  explicit EventSystem(Engine& engine);
  ~EventSystem() override;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The event system of the running engine, or null.
  static EventSystem* current();

  // The UI objects whose graphics (raycastTarget on, enabled, on active objects) contain the
  // screen point, topmost first: higher canvases first, then later in hierarchy order (children
  // above their parent, later siblings above earlier ones). Masks hide what lies outside them.
  std::vector<RaycastHit> Raycast(Vec2 screenPoint) const;
  bool IsPointerOverUI(Vec2 screenPoint) const { return !Raycast(screenPoint).empty(); }

  // Presses and releases at the centre of the object's screen rect through the same path as the
  // pointer, at once. Returns whether the press reached the object's own press target (false
  // when something covers it, or it is inactive).
  bool Click(GameObject& obj);
  // The centre of the object's screen rect (pixels, y upward).
  static Vec2 ScreenCenter(const GameObject& obj);

  // The selected control (the last one pressed, until a press elsewhere), or null.
  Selectable* selected() const;
  // The input field being edited, or null.
  InputField* editing() const;
  // The object that got the current press, or null.
  GameObject* pressTarget() const { return pressed_.get(); }
  void SetSelected(Selectable* s);

  // The device's text input (on-screen keyboard, input method): started when an input field
  // begins editing, stopped when editing ends. Platform::StartTextInput and StopTextInput unless
  // replaced (they do nothing without SDL video).
  std::function<void()> startTextInput;
  std::function<void()> stopTextInput;

  void AfterInput() override;

  // Used by the widgets.
  void BeginEditing(InputField& field);
  void EndEditing(InputField& field);
  void Forget(Selectable& s);

 private:
  void PointerDown(Vec2 at);
  void PointerUp(Vec2 at);
  void PointerDrag(Vec2 at, Vec2 delta);
  void Scroll(Vec2 at, float steps);
  void UpdateHover(const std::vector<RaycastHit>& hits);

  Engine& engine_;
  Ref<GameObject> pressed_;
  Ref<Selectable> selected_;
  Ref<Selectable> hovered_;
  Ref<InputField> editing_;
  Vec2 pressPosition_;
  Vec2 lastPointer_;
  bool havePointer_ = false;
};

namespace ui {
// The object that receives a press on `obj`: itself or its nearest ancestor with an enabled
// PointerHandler component, or null.
GameObject* PressTargetOf(GameObject* obj);
}  // namespace ui

}  // namespace q
