#pragma once
// Rectangles of UI elements, relative to the parent's rectangle.
#include "engine/core/component.hpp"
#include "engine/render/renderer2d.hpp"

namespace q {

class Canvas;

// Where an element sits, in canvas units: its local space has the pivot at the origin and is
// scaled by the product of the local scales of the element and its ancestors.
struct UiFrame {
  Vec2 origin;       // canvas position of the local origin (the pivot)
  Vec2 scale{1, 1};  // canvas units per local unit
  Rect local;        // the element's rect in its local space

  Vec2 ToCanvas(Vec2 p) const { return {origin.x + p.x * scale.x, origin.y + p.y * scale.y}; }
  Vec2 ToLocal(Vec2 canvasPoint) const {
    return {scale.x != 0 ? (canvasPoint.x - origin.x) / scale.x : 0,
            scale.y != 0 ? (canvasPoint.y - origin.y) / scale.y : 0};
  }
  // The rect in canvas units (positive width and height even when a scale is negative).
  Rect CanvasRect() const;
};

// The rectangle of a UI element. anchorMin and anchorMax select a box of the parent's rect
// (0..1 on each axis, lower-left to upper-right); sizeDelta is added to that box's size; the
// pivot (0..1 of the element's own size) is placed at the point of the anchor box given by the
// pivot, moved by the anchored position.
//
// The anchored position is the object's local position: RectTransform keeps no copy of it, so
// moving the Transform moves the element and SetAnchoredPosition moves the Transform. The local
// scale scales the element and its children around its pivot. An object below a canvas that has
// no RectTransform fills its parent's rect (anchors 0..1, no size delta), offset by its local
// position.
//
// Coordinates: canvas units with the origin at the canvas's lower-left corner and y upward; the
// screen rect is in pixels, also y upward (like InputState); rendererRect is the same rect with
// the origin at the top-left and y downward, as Renderer2D draws.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  Q_CLONEABLE(RectTransform)

  Vec2 anchoredPosition() const { return transform().localPosition().xy(); }
  void SetAnchoredPosition(Vec2 p);

  Rect rect() const;  // in the local space: the pivot at the origin, unscaled
  Rect canvasRect() const;
  Rect screenRect() const;
  ScreenRect rendererRect() const;
  // A screen point (pixels, y upward) in this element's local space.
  Vec2 ScreenToLocal(Vec2 screenPoint) const;
  // Moves the element so that its pivot lies on the screen point.
  void SetScreenPosition(Vec2 screenPoint);
};

namespace ui {

// The outermost Canvas at or above `obj`, or null.
Canvas* RootCanvas(const GameObject& obj);
// The frame of a root canvas: the canvas rect at the origin, unscaled.
UiFrame CanvasFrame(const Canvas& canvas);
// The frame of `child` inside its parent's frame.
UiFrame ChildFrame(const UiFrame& parent, const GameObject& child);
// The frame of any object below a canvas (computed from the root canvas down). Without a canvas
// above it, the object is laid out on a screen-sized canvas of the default reference resolution.
UiFrame FrameOf(const GameObject& obj);
// Screen pixels per canvas unit for `obj` (its root canvas's scale factor).
float ScreenScaleOf(const GameObject& obj);

// Conversions between canvas units and screen pixels for one scale factor.
Rect CanvasToScreen(const Rect& r, float scale);
ScreenRect ScreenToRenderer(const Rect& screen, float screenHeight);

}  // namespace ui
}  // namespace q
