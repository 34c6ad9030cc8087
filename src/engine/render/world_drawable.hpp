#pragma once
// What the world renderer draws: a component on a named draw layer with an order inside it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer2d.hpp"

namespace q {

class WorldDrawable : public Component {
 public:
  WorldDrawable() = default;
  // A copy is not yet known to the world renderer; it registers when it becomes enabled.
  WorldDrawable(const WorldDrawable& o)
      : Component(o), sortingOrder(o.sortingOrder), sortingLayerName_(o.sortingLayerName_) {}

  // Order inside the draw layer: higher is drawn later (on top).
  int sortingOrder = 0;

  const std::string& sortingLayerName() const { return sortingLayerName_; }
  void SetSortingLayerName(std::string name);
  // The draw order of the layer (SortingLayers::OrderOf, cached until the layers change).
  int sortingLayerOrder() const;

  // The world rectangle it may draw into, for culling; false when it draws nothing.
  virtual bool WorldBounds(Rect& out) const = 0;
  // Inside one layer and order, a drawable with a higher y is drawn first.
  virtual float SortY() const { return transform().position().y; }
  virtual void DrawWorld(Renderer2D& r, const WorldView& view) const = 0;

  void OnEnable() final;

  // Every drawable enabled on an active object, in no particular order; `serial` of each
  // tells which became enabled first.
  static const std::vector<WorldDrawable*>& Active();
  std::uint64_t serial() const { return serial_; }

 private:
  std::string sortingLayerName_ = "Default";
  mutable std::uint64_t layerVersion_ = 0;
  mutable int layerOrder_ = 0;
  bool listed_ = false;
  std::uint64_t serial_ = 0;
};

}  // namespace q
