#pragma once
// The slot model every item window shares: a slot is a widget that is empty while it has no
// child; the item lying in it is its first child. Searches take the lowest empty index.
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"

namespace q::items {

using SlotList = std::vector<Ref<GameObject>>;

// Local scale of an item in a bag, stone, shop or trade slot, and in an equipment slot.
inline constexpr float kSlotScale = 1.0f;
inline constexpr float kEquipmentSlotScale = 0.6f;

// The item lying in `slot` (its first child); null for an empty or missing slot.
GameObject* ItemIn(const GameObject* slot);
// The component T of the item in `slot`, or null.
template <class T>
T* ItemIn(const GameObject* slot) {
  GameObject* item = ItemIn(slot);
  return item ? item->GetComponent<T>() : nullptr;
}
// Slot `index` of a list; null when the index is outside it or the slot is gone.
GameObject* SlotAt(const SlotList& slots, int index);

// The lowest index whose slot is empty, or -1 when every slot is taken.
int FirstEmptySlot(const SlotList& slots);

// A new copy of `item` (a template or a live item) lying in slot `index` of `slots`: centred in
// the slot, named `name`, at local scale `scale`, with the slot number written into its slot
// field (slotsID, or xuanJingSlotsID for a stone). The slot must exist.
GameObject& PlaceCopy(const GameObject& item, const SlotList& slots, int index, std::string name,
                      float scale = kSlotScale);
// Moves a live item into `slot`, centred, at local scale `scale`. Its slot field is left as it is.
void MoveInto(GameObject& item, GameObject& slot, float scale);
// Destroys the item in `slot` and detaches it at once, so the slot counts as empty within the
// same frame (destruction itself waits for the end of the frame).
void RemoveItem(GameObject& slot);

}  // namespace q::items
