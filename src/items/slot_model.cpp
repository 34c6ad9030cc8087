/*
 * Implements slots as parent objects whose children are the items, so whether a slot is taken is
 * read from the hierarchy and never stored separately. Placing, moving and removing all work by
 * changing an item's parent.
 */
#include "items/slot_model.hpp"

#include "engine/core/engine.hpp"
#include "items/equipment.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"

namespace q::items {

GameObject* ItemIn(const GameObject* slot) {
  if (!slot || slot->children().empty()) return nullptr;
  return slot->children().front().get();
}

GameObject* SlotAt(const SlotList& slots, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) return nullptr;
  return slots[static_cast<std::size_t>(index)].get();
}

int FirstEmptySlot(const SlotList& slots) {
  // Missing slots are skipped, as nothing could be placed in them.
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i] && slots[i]->children().empty()) return static_cast<int>(i);
  return -1;
}

void MoveInto(GameObject& item, GameObject& slot, float scale) {
  item.transform().SetParent(&slot.transform(), false);
  item.transform().SetLocalPosition({0, 0, 0});
  item.transform().SetLocalScale({scale, scale, scale});
}

// An occupied slot is not emptied first, so callers must pick an empty one or call RemoveItem
// before.
GameObject& PlaceCopy(const GameObject& item, const SlotList& slots, int index, std::string name,
                      float scale) {
  GameObject& slot = *SlotAt(slots, index);
  GameObject& copy = Engine::Current().Instantiate(item, &slot.transform());
  copy.name = std::move(name);
  copy.transform().SetLocalPosition({0, 0, 0});
  copy.transform().SetLocalScale({scale, scale, scale});
  // A copy of a live item would otherwise keep the slot number of its source.
  if (auto* e = copy.GetComponent<Equipment>()) e->slotsID = index;
  if (auto* c = copy.GetComponent<TreasureChest>()) c->slotsID = index;
  if (auto* x = copy.GetComponent<XuanJing>()) x->xuanJingSlotsID = index;
  return copy;
}

void RemoveItem(GameObject& slot) {
  if (slot.children().empty()) return;
  Engine& engine = Engine::Current();
  // Removes every child, not just the first. Detaching is what shortens the list and ends the
  // loop, since Destroy alone leaves the child in place until the frame ends.
  while (!slot.children().empty()) {
    GameObject& child = *slot.children().back();
    // Hidden first: for the rest of the frame it is a root of the scene and must neither draw
    // nor wake up there.
    child.SetActive(false);
    engine.Destroy(child);
    child.transform().SetParent(nullptr);
  }
}

}  // namespace q::items
