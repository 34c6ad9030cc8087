/*
 * Switches a sprite's sorting layer on trigger entry and exit through one shared helper; the two
 * components differ only in the layer set on entry.
 */
#include "world/camera/draw_layer_switch.hpp"

#include "engine/render/sprite_renderer.hpp"

namespace q {

namespace {
void SetLayer(Component& self, const char* layer) {
  // An object without a SpriteRenderer is left unchanged.
  if (auto* sprite = self.gameObject().GetComponent<SpriteRenderer>())
    sprite->SetSortingLayerName(layer);
}
}  // namespace

void HouseTransparent::OnTriggerEnter2D(Collider2D&) {
  SetLayer(*this, draw_layers::kBuilding);
}
void HouseTransparent::OnTriggerExit2D(Collider2D&) {
  SetLayer(*this, draw_layers::kGroundDetail);
}

void TreeTransparent::OnTriggerEnter2D(Collider2D&) {
  SetLayer(*this, draw_layers::kTree);
}
void TreeTransparent::OnTriggerExit2D(Collider2D&) {
  SetLayer(*this, draw_layers::kGroundDetail);
}

}  // namespace q
