/*
 * Swaps equipment between the bag and the equipment slots and adds up what is worn.
 * SelectForEquipping only stores slot numbers; Equip reads the item from the bag slot again when
 * it runs, and does nothing if no equipment lies there. Equip does not touch the totals: the
 * routine started in OnEnable recomputes them from the slots, so after a swap they can be old for
 * about kSumInterval.
 */
#include "items/equipment_manager.hpp"

#include <algorithm>
#include <limits>

#include "engine/ui/text.hpp"
#include "items/equipment.hpp"
#include "items/inventory_manager.hpp"
#include "items/item_texts.hpp"

namespace q {

EquipmentManager* EquipmentManager::instance = nullptr;

namespace {
// An unset reference is skipped, so callers need no check of their own.
void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}
}  // namespace

void EquipmentManager::Awake() {
  instance = this;
  items::ItemClicks::equipment = this;
}

void EquipmentManager::OnDestroy() {
  // Only the registered manager clears the pointer: one destroyed after another has woken leaves
  // the newer one in place.
  if (instance == this) instance = nullptr;
  items::ItemClicks::Unregister(items::ItemClicks::equipment, this);
}

void EquipmentManager::Start() {
  // Shown once before it is hidden, so that the objects inside wake up.
  SetShown(equipmentUI, true);
  SetShown(equipmentUI, false);
}

void EquipmentManager::OnEnable() {
  ShowLastEquipped();
  StartRoutine(EquipmentSumValue());
}

Equipment* EquipmentManager::EquippedIn(int part) const {
  return items::ItemIn<Equipment>(items::SlotAt(equipmentSlots, part));
}

bool EquipmentManager::ShowLastEquipped() {
  // Counts down, so with Helmets (0) and Weapons (7) both worn the weapon is described. With
  // nothing worn the old text stays.
  for (int i = static_cast<int>(equipmentSlots.size()) - 1; i >= 0; --i)
    if (Equipment* item = EquippedIn(i)) {
      if (equipmentInfo) equipmentInfo->text = items::EquipmentInformation(*item);
      return true;
    }
  return false;
}

namespace {
// Clamps before the cast: a sum of 2147483650 gives 2147483647 instead of wrapping to a negative
// number.
int Saturated(long long v) {
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

void EquipmentManager::SumValues() {
  // Integers add up in 64 bits: eight items at the edge of the range must not wrap around.
  long long agile = 0, power = 0, wise = 0, damage = 0, hp = 0, sp = 0, armor = 0, resistance = 0;
  float evation = 0, hitRate = 0, critical = 0;
  for (int i = 0; i < static_cast<int>(equipmentSlots.size()); ++i) {
    const Equipment* e = EquippedIn(i);
    if (!e) continue;
    agile += e->agile;
    power += e->power;
    wise += e->wise;
    damage += e->damage;
    hp += e->health;
    sp += e->magic;
    armor += e->armor;
    evation += e->evation;
    hitRate += e->hitRate;
    critical += e->critical;
    resistance += e->resisitance;
  }
  sumAgile = Saturated(agile);
  sumPower = Saturated(power);
  sumWise = Saturated(wise);
  sumDamage = Saturated(damage);
  sumHP = Saturated(hp);
  sumSP = Saturated(sp);
  sumArmor = Saturated(armor);
  sumEvation = evation;
  sumHitRate = hitRate;
  sumCritical = critical;
  sumResistance = Saturated(resistance);
}

Routine EquipmentManager::EquipmentSumValue() {
  for (;;) {
    // Summed before the wait, so the first totals do not take an interval to appear.
    SumValues();
    co_await Wait(kSumInterval);
  }
}

void EquipmentManager::SelectForEquipping(int bagSlot, int part) {
  equipmentID = bagSlot;
  equipPartID = part;
}

void EquipmentManager::ShowEquipped(const std::string& information) {
  if (equipmentInfo) equipmentInfo->text = information;
  SetShown(describeGameObject, true);
}

void EquipmentManager::Equip() {
  InventoryManager* bag = InventoryManager::instance;
  if (!bag) return;
  GameObject* bagSlot = items::SlotAt(bag->slots, equipmentID);
  GameObject* selected = items::ItemIn(bagSlot);
  Equipment* item = selected ? selected->GetComponent<Equipment>() : nullptr;
  if (!item) return;  // the selected slot no longer holds equipment
  // The slot follows the item itself: a selection made before the bag slot changed hands
  // must not put a helmet into the weapon slot.
  equipPartID = static_cast<int>(item->equipmentPart);
  GameObject* target = items::SlotAt(equipmentSlots, equipPartID);
  // Checked before anything moves: without a slot for the part, the item stays in the bag.
  if (!target) return;

  if (GameObject* previous = items::ItemIn(target)) {
    // Clicks in the bag select by slotsID, so the returning item must take the number of the slot
    // it now lies in.
    if (auto* old = previous->GetComponent<Equipment>()) old->slotsID = equipmentID;
    items::MoveInto(*previous, *bagSlot, items::kSlotScale);
  }
  // `selected` was looked up before the old item joined it in the bag slot; a lookup at this point
  // could find the wrong one of the two.
  items::MoveInto(*selected, *target, items::kEquipmentSlotScale);

  SetShown(bag->useBtn, false);
  SetShown(bag->enhanceBtn, false);
  SetShown(bag->describeGameObject, false);
  feed("\n[系]装备了" + item->color + selected->name + "</color>");
}

void EquipmentManager::OpenEquipmentWindow() {
  SetShown(equipmentUI, true);
  if (ShowLastEquipped()) SetShown(describeGameObject, true);
}

void EquipmentManager::CloseEquipmentWindow() {
  SetShown(describeGameObject, false);
  SetShown(equipmentUI, false);
}

}  // namespace q
