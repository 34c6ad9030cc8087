/*
 * Turns a sprite, its pivot and its object's transform into a world rectangle, then draws that
 * rectangle through the view with the layer's opacity applied.
 */
#include "engine/render/sprite_renderer.hpp"

#include "engine/render/sorting_layers.hpp"

#include <cmath>

namespace q {

namespace {
// A flip and a negative x scale cancel each other out.
bool Mirrored(const SpriteRenderer& s) {
  return s.flipX != (s.transform().lossyScale().x < 0);
}
}  // namespace

bool SpriteRenderer::WorldBounds(Rect& out) const {
  if (!sprite.valid()) return false;
  Vec3 p = transform().position();
  Vec3 scale = transform().lossyScale();
  Vec2 size = sprite.worldSize();
  float w = size.x * std::fabs(scale.x), h = size.y * std::fabs(scale.y);
  if (w <= 0 || h <= 0) return false;
  // Mirroring moves the pivot to the other side: pivot 0.25 on a sprite 4 wide puts the left edge
  // 3 left of the object instead of 1.
  float px = Mirrored(*this) ? 1 - sprite.pivot.x : sprite.pivot.x;
  out = {p.x - px * w, p.y - sprite.pivot.y * h, w, h};
  return true;
}

void SpriteRenderer::DrawWorld(Renderer2D& r, const WorldView& view) const {
  Rect bounds;
  if (!WorldBounds(bounds)) return;
  Color c = color;
  c.a *= SortingLayers::OpacityAt(sortingLayerOrder());
  r.DrawSprite(sprite, view.ToScreen(bounds), c, Mirrored(*this));
}

}  // namespace q
