#pragma once
// Buildings and trees that change draw layer while a body stands in the trigger around them.
#include "engine/core/component.hpp"

namespace q {

// Each sits on an object with a SpriteRenderer and a 2D trigger. Any body entering sets the
// sprite's layer to the entry layer, any body leaving sets it back to "地面细节"; which body it
// is, and how many are still inside, is not looked at.
class HouseTransparent : public Component {
 public:
  Q_CLONEABLE(HouseTransparent)
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
};

class TreeTransparent : public Component {
 public:
  Q_CLONEABLE(TreeTransparent)
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
};

namespace draw_layers {
inline constexpr const char* kGroundDetail = "地面细节";
inline constexpr const char* kBuilding = "建筑";
inline constexpr const char* kTree = "树木";
}  // namespace draw_layers

}  // namespace q
