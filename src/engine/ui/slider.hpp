#pragma once
// A bar with a value between a minimum and a maximum, dragged from left to right.
#include "engine/ui/selectable.hpp"

namespace q {

// The value always lies between minValue and maxValue (whichever order they are given in) and is
// a whole number when wholeNumbers is on. Changing the range or the rounding moves the value into
// it. fillRect spans from the left of its parent to the value (its anchorMax.x is the normalised
// value); handleRect sits at the value (both its anchors' x). Pressing or dragging sets the value
// from the pointer's x within the handle's parent rect (or the fill's parent, or the slider's own
// rect) while the slider is interactable. onValueChanged runs whenever the value changes,
// also when code sets it; SetValueWithoutNotify does not run it.
class Slider : public Selectable {
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  UiEvent<float> onValueChanged;

  Q_CLONEABLE(Slider)

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  float value() const { return value_; }
  // 0..1 between minValue and maxValue; 0 when they are equal.
  float normalizedValue() const;

  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool whole);
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetNormalizedValue(float t);

  void OnEnable() override;
  void LateUpdate() override;
  void OnPointerDown(const PointerEvent& e) override;
  bool OnPointerDrag(const PointerEvent& e) override;

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(Vec2 screenPoint);
  void UpdateVisuals();

  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

}  // namespace q
