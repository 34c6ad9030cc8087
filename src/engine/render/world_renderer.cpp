/*
 * Collects the drawables whose bounds overlap the camera's view, sorts them back to front and
 * draws them in that order. Draw() fills the background and passes its camera on to DrawOver(),
 * which does the rest. The item list is cleared, not freed, so its storage serves the next frame.
 */
#include "engine/render/world_renderer.hpp"

#include <algorithm>

#include "engine/render/world_drawable.hpp"

namespace q {

namespace {
// Rectangles that only share an edge do not overlap: spans 0..1 and 1..2 give false.
bool Overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
}  // namespace

void WorldRenderer::Draw(Renderer2D& r, const Camera* camera) {
  if (!camera) camera = Camera::main();
  if (!camera) {
    lastDrawn_ = 0;
    return;
  }
  Color bg = camera->backgroundColor;
  bg.a = 1;
  r.FillRect({0, 0, static_cast<float>(r.width()), static_cast<float>(r.height())}, bg);
  DrawOver(r, camera);
}

void WorldRenderer::DrawOver(Renderer2D& r, const Camera* camera) {
  lastDrawn_ = 0;
  if (!camera) camera = Camera::main();
  if (!camera) return;
  WorldView view = WorldView::Of(*camera, r.width(), r.height());
  items_.clear();
  for (const WorldDrawable* d : WorldDrawable::Active()) {
    Rect bounds;
    if (!d->WorldBounds(bounds) || !Overlaps(bounds, view.world)) continue;
    items_.push_back({d->sortingLayerOrder(), d->sortingOrder, d->SortY(), d->serial(), d});
  }
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.y != b.y) return a.y > b.y;
    // std::sort is not stable, so the serial keeps full ties in a fixed order.
    return a.serial < b.serial;
  });
  for (const Item& it : items_) it.drawable->DrawWorld(r, view);
  lastDrawn_ = items_.size();
}

}  // namespace q
