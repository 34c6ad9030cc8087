#include "scenes/ui_fit.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/game_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "settings/game_settings.hpp"

namespace q::scenes {

namespace {
// What a fixed-size element needs of its canvas along one axis: it spans
// [a·W + x − p·w, a·W + x + (1 − p)·w] for anchor a, position x, pivot p and size w.
float Need(float a, float x, float p, float w) {
  float need = 0;
  if (a > 0) need = std::max(need, (p * w - x) / a);
  if (a < 1) need = std::max(need, (x + (1 - p) * w) / (1 - a));
  return need;
}
}  // namespace

float FitScale(const std::vector<Ref<GameObject>>& canvases) {
  const Vec2 screen = Canvas::ScreenSize();
  float best = std::numeric_limits<float>::infinity();
  for (const Ref<GameObject>& ref : canvases) {
    GameObject* obj = ref.get();
    Canvas* c = obj ? obj->GetComponent<Canvas>() : nullptr;
    if (!c) continue;
    const float base = c->fitFactor();
    const Vec2 room = screen / base;  // the canvas in units at a player scale of 1
    for (const auto& child : obj->children()) {
      const RectTransform* rt = child->GetComponent<RectTransform>();
      if (!rt || rt->anchorMin.x != rt->anchorMax.x || rt->anchorMin.y != rt->anchorMax.y) continue;
      const Vec2 at = rt->anchoredPosition();
      const float needX = Need(rt->anchorMin.x, at.x, rt->pivot.x, rt->sizeDelta.x);
      const float needY = Need(rt->anchorMin.y, at.y, rt->pivot.y, rt->sizeDelta.y);
      if (needX > 0) best = std::min(best, room.x / needX);
      if (needY > 0) best = std::min(best, room.y / needY);
    }
  }
  return std::max(best, settings::kMinUiScale);
}

}  // namespace q::scenes
