/*
 * Holds a number within a range and shows it by moving the anchors of a fill and a handle. Value
 * changes from code, pointer input, the range or the rounding mode go through Set, which clamps,
 * stores, updates the visuals and then notifies. Pointer positions become a fraction of the
 * track's width first.
 */
#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

namespace q {

float Slider::Clamped(float v) const {
  // minValue may be above maxValue, but std::clamp needs its bounds in order.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  if (whole_) v = std::round(v);
  v = std::clamp(v, lo, hi);
  if (whole_ && v != std::round(v)) v = std::clamp(std::ceil(lo), lo, hi);
  return v;
}

float Slider::normalizedValue() const {
  if (max_ == min_) return 0;
  // Also works for a reversed range: min 10, max 0 and value 3 give -7 / -10 = 0.7.
  return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) return;
  float nv = Clamped(v);
  bool changed = nv != value_;
  // Stored and shown before the callback runs, so a listener that reads the slider sees the new
  // value.
  value_ = nv;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) {
  Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) return;
  SetValue(min_ + (max_ - min_) * std::clamp(t, 0.f, 1.f));
}

void Slider::SetMinValue(float v) {
  if (std::isnan(v) || v == min_) return;
  min_ = v;
  // Setting the same value again clamps it to the new range, and listeners hear of it only if it
  // moved.
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  if (std::isnan(v) || v == max_) return;
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
  if (whole == whole_) return;
  whole_ = whole;
  Set(value_, true);
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    fill->anchorMin.x = 0;
    fill->anchorMax.x = t;
  }
  if (RectTransform* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Slider::LateUpdate() {
  Selectable::LateUpdate();
  // Repeated each frame so that a fill or handle assigned after enabling is placed too.
  UpdateVisuals();
}

void Slider::SetFromPointer(Vec2 screenPoint) {
  GameObject* area = &gameObject();
  // Anchors are fractions of the parent's rect, so the pointer must be measured in that same rect
  // for the handle to land under it.
  if (handleRect && handleRect->gameObject().parent())
    area = handleRect->gameObject().parent();
  else if (fillRect && fillRect->gameObject().parent())
    area = fillRect->gameObject().parent();
  Rect r;
  if (auto* rt = area->GetComponent<RectTransform>())
    r = rt->screenRect();
  else
    r = ui::CanvasToScreen(ui::FrameOf(*area).CanvasRect(), ui::ScreenScaleOf(*area));
  if (r.w <= 0) return;
  // With the track at x 100 and 200 wide, a pointer at 150 gives 0.25; points beyond the ends
  // clamp to 0 or 1.
  SetNormalizedValue((screenPoint.x - r.x) / r.w);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromPointer(e.position);
}

bool Slider::OnPointerDrag(const PointerEvent& e) {
  if (!IsInteractable()) return false;
  SetFromPointer(e.position);
  return true;
}

}  // namespace q
