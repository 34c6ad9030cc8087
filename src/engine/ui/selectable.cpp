/*
 * Derives a control's state from a few flags and fades its graphic's tint toward that state's
 * colour. Pointer and selection calls only change the flags; LateUpdate works out the state anew
 * each frame, which is why `interactable` and `colors` can be changed without notifying anyone. A
 * button's click runs through Press, so code can trigger the same action.
 */
#include "engine/ui/selectable.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input_field.hpp"

namespace q {

Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (isPressed()) return State::Pressed;
  if (selected_) return State::Selected;
  if (pointerInside_) return State::Highlighted;
  return State::Normal;
}

Color Selectable::StateTint(State s) const {
  Color c = colors.normalColor;
  switch (s) {
    case State::Normal:
      c = colors.normalColor;
      break;
    case State::Highlighted:
      c = colors.highlightedColor;
      break;
    case State::Pressed:
      c = colors.pressedColor;
      break;
    case State::Selected:
      c = colors.selectedColor;
      break;
    case State::Disabled:
      c = colors.disabledColor;
      break;
  }
  return c * colors.colorMultiplier;
}

void Selectable::UpdateTint(bool instant) {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
  Color goal = StateTint(currentState());
  Graphic* g = targetGraphic.get();
  // Both ends of the fade are set to the goal, so no earlier fade resumes on the next frame.
  if (!tintApplied_ || instant || colors.fadeDuration <= 0) {
    fadeFrom_ = fadeTo_ = goal;
    fadeElapsed_ = fadeTime_ = 0;
    tintApplied_ = true;
    if (g) g->SetTint(goal);
    return;
  }
  // The elapsed time restarts with each new goal, so a fade interrupted halfway still gets the
  // full fadeDuration for its new target.
  if (!(goal == fadeTo_)) {
    // Fade from wherever the tint is now.
    fadeFrom_ = g ? g->tint() : fadeTo_;
    fadeTo_ = goal;
    fadeElapsed_ = 0;
    fadeTime_ = colors.fadeDuration;
  } else if (fadeElapsed_ < fadeTime_) {
    fadeElapsed_ += Engine::HasCurrent() ? Engine::Current().deltaTime() : 0;
  }
  float t = fadeTime_ > 0 ? fadeElapsed_ / fadeTime_ : 1;
  if (g) g->SetTint(Color::Lerp(fadeFrom_, fadeTo_, t));
}

void Selectable::OnEnable() {
  tintApplied_ = false;
  UpdateTint(true);
}

// Leaves the graphic in the normal tint, not the disabled one. The direct write to selected_ runs
// no OnDeselect, and clearing tintApplied_ makes the next UpdateTint apply its colour at once.
void Selectable::OnDisable() {
  pointerDown_ = pointerInside_ = false;
  if (EventSystem* es = EventSystem::current()) es->Forget(*this);
  selected_ = false;
  tintApplied_ = false;
  if (Graphic* g = targetGraphic.get()) g->SetTint(StateTint(State::Normal));
}

void Selectable::LateUpdate() {
  UpdateTint(false);
}

void Selectable::SetSelected(bool selected) {
  // The hooks run only on a real change, and after the flag is set, so isSelected() already gives
  // the new value inside them.
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected)
    OnSelect();
  else
    OnDeselect();
}

void Selectable::OnPointerDown(const PointerEvent& /*e*/) {
  if (!IsInteractable()) return;
  pointerDown_ = true;
  // isPressed() needs both flags, so the press shows without waiting for a separate report that
  // the pointer is inside.
  pointerInside_ = true;
}

void Selectable::OnPointerUp(const PointerEvent& /*e*/) {
  pointerDown_ = false;
}

void Button::Press() {
  // Checked again here because the control may have been disabled between press and release.
  if (!IsInteractable()) return;
  if (onAnyClick) onAnyClick(*this);
  onClick.Invoke();
}

void Button::OnPointerClick(const PointerEvent& /*e*/) {
  Press();
}

}  // namespace q
