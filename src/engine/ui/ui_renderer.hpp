#pragma once
// Draws the UI: every active canvas tree, in order, into a Renderer2D.
#include "engine/render/renderer2d.hpp"
#include "engine/ui/rect_transform.hpp"

namespace q {

class GameObject;

// Canvases are drawn from the lowest sortingOrder up; inside a canvas in hierarchy order, each
// object's graphics (in component order) before its children, so later siblings and children lie
// on top. Images draw their sprite (Simple, Sliced or Filled) or a plain rectangle of their
// colour, tinted by their Selectable; texts draw their cached layout (only the lines a
// ScrollText or a truncating text shows); an input field being edited draws its caret over its
// children. An object with a RectMask or a ScrollText cuts its subtree at its rect.
// The screen is the one the canvases are laid out for (Canvas::ScreenSize), which must be the
// renderer's output size.
class UiRenderer {
 public:
  void Draw(Renderer2D& r);

 private:
  void DrawObject(Renderer2D& r, GameObject& obj, const UiFrame& frame, float scale);
  float screenHeight_ = 0;
};

}  // namespace q
