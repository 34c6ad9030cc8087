#pragma once
// A sprite drawn in the world at its object's position, on a named draw layer.
#include "engine/render/sprite.hpp"
#include "engine/render/world_drawable.hpp"

namespace q {

class SpriteRenderer : public WorldDrawable {
 public:
  Q_CLONEABLE(SpriteRenderer)

  Sprite sprite;
  Color color;  // multiplies the sprite's colours and alpha
  bool flipX = false;

  // Where the sprite lies in the world: its pivot at the object's position, its size the
  // sprite's world size times the size of the object's scale (a negative x scale
  // mirrors it, as flipX does).
  bool WorldBounds(Rect& out) const override;
  void DrawWorld(Renderer2D& r, const WorldView& view) const override;
};

}  // namespace q
