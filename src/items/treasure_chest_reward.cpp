/*
 * Opens one chest from the stack at the bag slot last selected. The chest is used up last: slot,
 * reward list, drawn entry and room are checked first, and each failure returns with the stack's
 * count untouched. A reward that fits is stored by the inventory manager, then the stack shrinks,
 * and the notice, the feed and the sound report the gain.
 */
#include "items/treasure_chest_reward.hpp"

#include "audio/play.hpp"
#include "engine/services/format.hpp"
#include "engine/services/log.hpp"
#include "engine/services/random.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"
#include "items/equipment.hpp"
#include "items/inventory_manager.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"

namespace q {

TreasureChestReward* TreasureChestReward::instance = nullptr;

namespace {}  // namespace

void TreasureChestReward::Awake() {
  instance = this;
  items::ItemClicks::chests = this;
}

void TreasureChestReward::OnDestroy() {
  // Leaves the pointer alone if another instance has replaced it since.
  if (instance == this) instance = nullptr;
  items::ItemClicks::Unregister(items::ItemClicks::chests, this);
}

void TreasureChestReward::NoRoom() {
  feed("\n[系]背包已满。");
  Log::Info("背包已满。");
}

void TreasureChestReward::HideRewardsText() {
  if (gotRewardsText) gotRewardsText->gameObject().SetActive(false);
}

void TreasureChestReward::OpenTreasureChest() {
  InventoryManager* bag = InventoryManager::instance;
  if (!bag) return;
  if (bag->describeGameObject) bag->describeGameObject->SetActive(false);
  if (bag->useBtn) bag->useBtn->SetActive(false);

  GameObject* slot = items::SlotAt(bag->slots, chestID);
  TreasureChest* stack = items::ItemIn<TreasureChest>(slot);
  if (!stack) {
    // Nothing to take a chest from: no draw, or the gain would come for free.
    Log::Warning("bag slot " + std::to_string(chestID) + " holds no chest to open");
    return;
  }
  // An empty list would leave the draw below no valid index.
  if (reward.empty()) {
    Log::Error("the chests' reward list is empty: a chest has nothing to give");
    return;
  }
  // Over the whole list, the last entry included.
  const int r = Random::Range(0, static_cast<int>(reward.size()));
  const GameObject* got = reward[static_cast<std::size_t>(r)].get();
  Log::Info("random数是：" + FormatInt(r));
  if (!got) {
    Log::Error("the chests' reward " + FormatInt(r) + " is no item");
    return;
  }
  Log::Info("开出的东西是：" + got->name);

  std::string color;
  if (const auto* e = got->GetComponent<Equipment>()) {
    if (!bag->AddEquipment(*got, e->equipmentName)) return NoRoom();
    color = e->color;
  } else if (const auto* x = got->GetComponent<XuanJing>()) {
    const auto added = bag->AddXuanJing(*got);
    // The display is refreshed before the result is examined, so this also runs when the stone
    // slots were full.
    bag->ShowXuanJingInBag();
    if (added == InventoryManager::XuanJingAdded::SlotsFull) return NoRoom();
    color = x->color;
  } else {
    Log::Info("开出的不是装备或玄晶，请检查。");
    return;
  }

  // From 3 chests the stack goes to 2 and stays; from 1 it goes to 0 and is removed, which frees
  // the slot within this frame. The guard keeps the count from dropping below zero.
  if (stack->chestHeld > 0) stack->chestHeld -= 1;
  if (stack->chestHeld < 1) items::RemoveItem(*slot);

  const std::string name = text::EscapeForMarkup(got->name);
  if (gotRewardsText) {
    gotRewardsText->text = "获得 " + name;
    gotRewardsText->gameObject().SetActive(true);
  }
  feed("\n[系]获得 " + color + name + "</color>");
  audio::Play(audio::Cue::ChestOpen);
}

}  // namespace q
