/*
 * Turns a click on an item into calls on the windows registered in ItemClicks. A Clicked method
 * asks its Locate method for a place, which climbs the item's parents and compares names, then
 * switches on the answer. A place is found only when the pointer its grid came from is set, so the
 * matching case uses that pointer unchecked. Other windows told of the same click are tested for
 * null first.
 */
#include "items/item_clicks.hpp"

#include <initializer_list>
#include <utility>

#include "engine/core/game_object.hpp"
#include "items/equipment.hpp"
#include "items/item_texts.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"

namespace q::items {

BagItemClicks* ItemClicks::bag = nullptr;
EquipmentItemClicks* ItemClicks::equipment = nullptr;
ShopItemClicks* ItemClicks::shop = nullptr;
EnhanceItemClicks* ItemClicks::enhance = nullptr;
ChestItemClicks* ItemClicks::chests = nullptr;
TradingItemClicks* ItemClicks::trading = nullptr;

namespace {

// Level 0 is the item itself. The climb ends in null when the parents run out, so an item with too
// few parents matches no window.
const GameObject* Up(const GameObject& item, int levels) {
  const GameObject* o = &item;
  for (int i = 0; i < levels && o; ++i) o = o->parent();
  return o;
}

// The object `levels` above the item bears the name of `window` (a window that is missing or
// has no grid matches nothing).
bool NamedLike(const GameObject& item, int levels, const GameObject* window) {
  const GameObject* o = Up(item, levels);
  return o && window && o->name == window->name;
}

const GameObject* BagGrid() {
  return ItemClicks::bag ? ItemClicks::bag->BagGridObject() : nullptr;
}
const GameObject* XuanJingGrid() {
  return ItemClicks::bag ? ItemClicks::bag->XuanJingGridObject() : nullptr;
}
const GameObject* EquipmentGrid() {
  return ItemClicks::equipment ? ItemClicks::equipment->EquipmentGridObject() : nullptr;
}
const GameObject* ShopGrid() {
  return ItemClicks::shop ? ItemClicks::shop->ShopGridObject() : nullptr;
}
const GameObject* TradingWindow() {
  return ItemClicks::trading ? ItemClicks::trading->TradingWindowObject() : nullptr;
}

// A place to look for, and how far above the item its named object lies.
struct Candidate {
  ItemPlace place;
  int levels;
  const GameObject* window;
};

// Names are compared, not objects, so if two windows' grids share a name the earlier candidate
// wins. Reordering a list can therefore change what a click does.
ItemPlace FirstMatch(const GameObject& item, std::initializer_list<Candidate> candidates) {
  for (const Candidate& c : candidates)
    if (NamedLike(item, c.levels, c.window)) return c.place;
  return ItemPlace::None;
}

// Grids are the parent of the slot (two levels up); the trade window is one level further.
constexpr int kGrid = 2;
constexpr int kTradingWindow = 3;

}  // namespace

// The grids are fetched on every call, so a manager that registered or left since the last click
// is taken into account.
ItemPlace ItemClicks::LocateEquipment(const GameObject& item) {
  return FirstMatch(item, {{ItemPlace::Bag, kGrid, BagGrid()},
                           {ItemPlace::EquipmentGrid, kGrid, EquipmentGrid()},
                           {ItemPlace::Shop, kGrid, ShopGrid()},
                           {ItemPlace::TradingWindow, kTradingWindow, TradingWindow()}});
}

ItemPlace ItemClicks::LocateXuanJing(const GameObject& item) {
  return FirstMatch(item, {{ItemPlace::Bag, kGrid, BagGrid()},
                           {ItemPlace::XuanJingGrid, kGrid, XuanJingGrid()},
                           {ItemPlace::Shop, kGrid, ShopGrid()}});
}

ItemPlace ItemClicks::LocateChest(const GameObject& item) {
  return FirstMatch(item, {{ItemPlace::Bag, kGrid, BagGrid()}});
}

void ItemClicks::EquipmentClicked(const Equipment& item) {
  switch (LocateEquipment(item.gameObject())) {
    case ItemPlace::Bag:
      bag->EquipmentClickedInBag(item);
      // One click in the bag prepares equipping, enhancing and trading together, because it is not
      // yet known which the player will choose. Each of these windows may be absent without
      // stopping the others.
      if (equipment)
        equipment->SelectForEquipping(item.slotsID, static_cast<int>(item.equipmentPart));
      if (enhance) enhance->SelectForEnhancing(item);
      if (trading) trading->SelectForTrading(item.slotsID);
      break;
    case ItemPlace::EquipmentGrid:
      equipment->ShowEquipped(item.information);
      break;
    case ItemPlace::Shop:
      // Built afresh: goods clicked in the frame the shop opens have not built their text yet.
      shop->ShowShopItem(ShopItemText(item.boughtPrice, EquipmentInformation(item)), item.shopID);
      break;
    case ItemPlace::TradingWindow:
      trading->ShowTradingItem(item.information);
      break;
    default:
      break;
  }
}

void ItemClicks::XuanJingClicked(const XuanJing& item) {
  switch (LocateXuanJing(item.gameObject())) {
    case ItemPlace::Bag:
      bag->XuanJingClickedInBag(item);
      break;
    case ItemPlace::XuanJingGrid:
      // The stone grid is supplied by the bag's manager, so this match proves that bag is set but
      // says nothing about enhance, hence the test.
      if (enhance) enhance->PutXuanJingIn(item.xuanJingSlotsID);
      break;
    case ItemPlace::Shop:
      shop->ShowShopItem(
          ShopItemText(item.boughtPrice, XuanJingInformation(item.xuanJingName, item.description)),
          item.shopID);
      break;
    default:
      break;
  }
}

void ItemClicks::ChestClicked(const TreasureChest& item) {
  // Passing this test also proves that bag is set, which the next line relies on.
  if (LocateChest(item.gameObject()) != ItemPlace::Bag) return;
  bag->ChestClickedInBag(item);
  if (chests) chests->SelectChest(item.slotsID);
}

}  // namespace q::items
