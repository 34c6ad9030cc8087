#pragma once
// Draws the world as a camera sees it: every active sprite renderer and tile layer in view,
// by draw layer, then order inside the layer, then from the highest world y down, so that a
// figure standing lower on the screen overlaps one standing higher.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/render/renderer2d.hpp"

namespace q {

class WorldDrawable;

class WorldRenderer {
 public:
  // Fills the target with the camera's background, then draws. Without a camera (null and no
  // Camera::main()) nothing is drawn.
  void Draw(Renderer2D& r, const Camera* camera = nullptr);
  // The same without the background fill.
  void DrawOver(Renderer2D& r, const Camera* camera = nullptr);

  // How many drawables the last Draw drew (what survived culling).
  std::size_t lastDrawn() const { return lastDrawn_; }

 private:
  struct Item {
    int layer;
    int order;
    float y;
    std::uint64_t serial;
    const WorldDrawable* drawable;
  };
  std::vector<Item> items_;
  std::size_t lastDrawn_ = 0;
};

}  // namespace q
