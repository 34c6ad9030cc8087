/*
 * Finds where a UI element lies by building one frame per object, from the root canvas down to the
 * element, each from its parent's frame. The resulting local rect is then turned into canvas
 * units, screen pixels or renderer coordinates. No frame is cached, so a query walks the parent
 * chain again and sees the current transforms. An object with no canvas above it starts from a
 * screen-sized default frame. The position setters end by writing the Transform's local position.
 */
#include "engine/ui/rect_transform.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/canvas.hpp"

namespace q {

namespace {

// The defaults describe an object without a RectTransform: it stretches over its parent. They
// differ from RectTransform's own defaults, which are centred anchors and a 100 by 100 size.
struct Placement {
  Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0};
};

Placement PlacementOf(const GameObject& obj) {
  if (const auto* rt = obj.GetComponent<RectTransform>())
    return {rt->anchorMin, rt->anchorMax, rt->pivot, rt->sizeDelta};
  return {};
}

// The point of the anchor box that the pivot is measured from, in the parent's local space.
Vec2 AnchorReference(const Rect& parent, const Placement& p) {
  // With a parent at x -100 and width 200, anchors 0.25 and 0.75 give x0 = -50 and x1 = 50; pivot
  // 0.5 then gives 0.
  float x0 = parent.x + parent.w * p.anchorMin.x, x1 = parent.x + parent.w * p.anchorMax.x;
  float y0 = parent.y + parent.h * p.anchorMin.y, y1 = parent.y + parent.h * p.anchorMax.y;
  return {x0 + (x1 - x0) * p.pivot.x, y0 + (y1 - y0) * p.pivot.y};
}

UiFrame DefaultCanvasFrame() {
  // Dividing pixels by the scale factor gives canvas units. The reference size and 0.5 must match
  // the fallback in ScreenScaleOf, or converting back would not give the screen size.
  Vec2 size =
      Canvas::ScreenSize() / Canvas::ScaleFactorFor(Canvas::ScreenSize(), {1920, 1080}, 0.5f);
  return UiFrame{{0, 0}, {1, 1}, {0, 0, size.x, size.y}};
}

}  // namespace

Rect UiFrame::CanvasRect() const {
  Vec2 a = ToCanvas({local.x, local.y});
  Vec2 b = ToCanvas({local.x + local.w, local.y + local.h});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

namespace ui {

Canvas* RootCanvas(const GameObject& obj) {
  Canvas* found = nullptr;
  // The walk goes on after a match, so the last canvas found is the outermost.
  for (const GameObject* o = &obj; o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

UiFrame CanvasFrame(const Canvas& canvas) {
  Vec2 size = canvas.size();
  return UiFrame{{0, 0}, {1, 1}, {0, 0, size.x, size.y}};
}

UiFrame ChildFrame(const UiFrame& parent, const GameObject& child) {
  Placement p = PlacementOf(child);
  const Rect& pr = parent.local;
  // Anchors 0..1 in a parent 400 wide with sizeDelta -20 give 380. When both anchors are equal the
  // size is sizeDelta alone.
  float w = pr.w * (p.anchorMax.x - p.anchorMin.x) + p.sizeDelta.x;
  float h = pr.h * (p.anchorMax.y - p.anchorMin.y) + p.sizeDelta.y;
  Vec3 local = child.transform().localPosition();
  Vec3 scale = child.transform().localScale();
  // The local position is in the parent's units, so only the parent's scale applies to it, not the
  // child's own.
  Vec2 pivotInParent = AnchorReference(pr, p) + Vec2{local.x, local.y};
  UiFrame f;
  f.origin = parent.ToCanvas(pivotInParent);
  f.scale = {parent.scale.x * scale.x, parent.scale.y * scale.y};
  f.local = {-p.pivot.x * w, -p.pivot.y * h, w, h};
  return f;
}

UiFrame FrameOf(const GameObject& obj) {
  Canvas* canvas = RootCanvas(obj);
  std::vector<const GameObject*> chain;
  const GameObject* top = canvas ? &canvas->gameObject() : nullptr;
  // The canvas object itself stays out of the chain because CanvasFrame already stands for it. The
  // chain runs from leaf to root, hence the reverse loop below.
  for (const GameObject* o = &obj; o && o != top; o = o->parent()) chain.push_back(o);
  UiFrame f = canvas ? CanvasFrame(*canvas) : DefaultCanvasFrame();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = ChildFrame(f, **it);
  return f;
}

float ScreenScaleOf(const GameObject& obj) {
  if (Canvas* c = RootCanvas(obj)) return c->scaleFactor();
  return Canvas::ScaleFactorFor(Canvas::ScreenSize(), {1920, 1080}, 0.5f);
}

Rect CanvasToScreen(const Rect& r, float scale) {
  return {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
}

ScreenRect ScreenToRenderer(const Rect& screen, float screenHeight) {
  // On a screen 1080 high, a rect at y 100 with height 50 has its top edge at 150, so its renderer
  // y is 930.
  return {screen.x, screenHeight - (screen.y + screen.h), screen.w, screen.h};
}

}  // namespace ui

void RectTransform::SetAnchoredPosition(Vec2 p) {
  Vec3 l = transform().localPosition();
  transform().SetLocalPosition({p.x, p.y, l.z});
}

Rect RectTransform::rect() const {
  return ui::FrameOf(gameObject()).local;
}

Rect RectTransform::canvasRect() const {
  return ui::FrameOf(gameObject()).CanvasRect();
}

Rect RectTransform::screenRect() const {
  return ui::CanvasToScreen(canvasRect(), ui::ScreenScaleOf(gameObject()));
}

ScreenRect RectTransform::rendererRect() const {
  return ui::ScreenToRenderer(screenRect(), Canvas::ScreenSize().y);
}

Vec2 RectTransform::ScreenToLocal(Vec2 screenPoint) const {
  return ui::FrameOf(gameObject()).ToLocal(screenPoint / ui::ScreenScaleOf(gameObject()));
}

void RectTransform::SetScreenPosition(Vec2 screenPoint) {
  Vec2 canvasPoint = screenPoint / ui::ScreenScaleOf(gameObject());
  const GameObject* parent = gameObject().parent();
  Canvas* canvas = ui::RootCanvas(gameObject());
  UiFrame pf;
  if (canvas && &canvas->gameObject() == &gameObject()) return;  // a root canvas does not move
  if (parent && canvas)
    pf = ui::FrameOf(*parent);
  else
    pf = DefaultCanvasFrame();
  Vec2 pivotInParent = pf.ToLocal(canvasPoint);
  // ChildFrame adds the local position to the anchor reference, so subtracting that reference
  // leaves the position to store.
  SetAnchoredPosition(pivotInParent - AnchorReference(pf.local, PlacementOf(gameObject())));
}

}  // namespace q
