#pragma once
// Controls the player presses: the Selectable base with its colour block, and buttons.
#include "engine/ui/graphic.hpp"
#include "engine/ui/pointer_event.hpp"

namespace q {

class EventSystem;

// The tints of a control's target graphic in each state. The tint is the state's colour times
// colorMultiplier; a change of state fades to the new tint over fadeDuration seconds.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor = Color::Bytes(245, 245, 245);
  Color pressedColor = Color::Bytes(200, 200, 200);
  Color selectedColor = Color::Bytes(245, 245, 245);
  Color disabledColor = Color::Bytes(200, 200, 200, 128);
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
  constexpr bool operator==(const ColorBlock&) const = default;
};

// A control: interactable or not, tinting its target graphic by state. States, first match:
// disabled (not interactable), pressed (held down and the pointer over it), selected (the last
// control pressed, until a press elsewhere), highlighted (the pointer over it), normal.
// `interactable` and `colors` may be changed at any time; the tint follows within the frame.
class Selectable : public Component, public PointerHandler {
 public:
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable = true;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // the graphic on the same object when left empty

  Q_CLONEABLE(Selectable)

  // Interactable, and enabled on an active object.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  State currentState() const;
  bool isPressed() const { return pointerDown_ && pointerInside_; }
  bool isSelected() const { return selected_; }
  // The tint the current state asks for (where the fade is heading).
  Color StateTint(State s) const;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

 protected:
  // Selection changes, called by the event system.
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
  // Applies the state's tint; `instant` skips the fade.
  void UpdateTint(bool instant);

 private:
  friend class EventSystem;
  void SetPointerInside(bool inside) { pointerInside_ = inside; }
  void SetSelected(bool selected);

  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool selected_ = false;
  // The fade toward the current state's tint.
  Color fadeFrom_{1, 1, 1, 1};
  Color fadeTo_{1, 1, 1, 1};
  float fadeElapsed_ = 0;
  float fadeTime_ = 0;
  bool tintApplied_ = false;
};

// Runs onClick when the pointer is pressed and released over it while it is interactable.
class Button : public Selectable {
 public:
  UiEvent<> onClick;

  Q_CLONEABLE(Button)

  // Heard before every click of any button (the game's click sound).
  static inline std::function<void(Button&)> onAnyClick;

  // What a click does, for a key that stands for the button: nothing unless interactable.
  void Press();
  void OnPointerClick(const PointerEvent& e) override;
};

}  // namespace q
