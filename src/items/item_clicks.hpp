#pragma once
// What a click on an item does depends on the window it lies in: the bag, the stone grid of the
// enhancement window, the equipment window, the shop or the trade window. The item finds its
// window by name: its slot's parent (the grid) is compared with each window's grid in a fixed
// order, and in the trade window, where items lie one level deeper, the slot's grandparent is
// compared with the window. The first match decides; a click that matches none does nothing.
//
// Each window's manager implements the side of the window below and registers itself in
// ItemClicks while it lives (next to its own static instance):
//
//   InventoryManager      -> ItemClicks::bag        BagItemClicks
//   EquipmentManager      -> ItemClicks::equipment  EquipmentItemClicks
//   ShopManager           -> ItemClicks::shop       ShopItemClicks
//   EnhanceManager        -> ItemClicks::enhance    EnhanceItemClicks
//   TreasureChestReward   -> ItemClicks::chests     ChestItemClicks
//   PlayerTradingManager  -> ItemClicks::trading    TradingItemClicks
//
// The routing (which window, in which order, what each window is told) lives here, so it is
// the same for every item kind; what a window shows and selects stays with its manager.
#include <string>
#include <type_traits>

namespace q {

class Equipment;
class GameObject;
class TreasureChest;
class XuanJing;

namespace items {

// The bag (its slots and the copies of the stone stacks) and the grid of the stone slots.
class BagItemClicks {
 public:
  virtual ~BagItemClicks() = default;
  virtual const GameObject* BagGridObject() const = 0;
  virtual const GameObject* XuanJingGridObject() const = 0;
  // Equipment in the bag: description panel with `information`, the buttons of the bag mode,
  // and the selection for the use button (equip) and the sale: `equipmentID` = `slotsID`.
  virtual void EquipmentClickedInBag(const Equipment& item) = 0;
  // A stone copy in the bag: its description only, every button hidden.
  virtual void XuanJingClickedInBag(const XuanJing& item) = 0;
  // A chest in the bag: its description and the use button, which now opens a chest.
  virtual void ChestClickedInBag(const TreasureChest& item) = 0;
};

class EquipmentItemClicks {
 public:
  virtual ~EquipmentItemClicks() = default;
  virtual const GameObject* EquipmentGridObject() const = 0;
  // Equipment clicked in the bag: what Equip will move (bag slot) and where (the part's slot).
  virtual void SelectForEquipping(int bagSlot, int equipPartID) = 0;
  // An equipped item: its description in the equipment window.
  virtual void ShowEquipped(const std::string& information) = 0;
};

class ShopItemClicks {
 public:
  virtual ~ShopItemClicks() = default;
  virtual const GameObject* ShopGridObject() const = 0;
  // An item of the shop: `text` (price and description, see ShopItemText) in the shop's panel,
  // the buy button shown, and `shopID` selected for buying.
  virtual void ShowShopItem(const std::string& text, int shopID) = 0;
};

class EnhanceItemClicks {
 public:
  virtual ~EnhanceItemClicks() = default;
  // Equipment clicked in the bag: the item to enhance and its two descriptions.
  virtual void SelectForEnhancing(const Equipment& item) = 0;
  // A stone clicked in the stone grid: one stone of stone slot `xuanJingSlotsID` goes in.
  virtual void PutXuanJingIn(int xuanJingSlotsID) = 0;
  // The bag closes: the enhancement window closes with it.
  virtual void HideEnhanceWindow() = 0;
};

class ChestItemClicks {
 public:
  virtual ~ChestItemClicks() = default;
  // A chest clicked in the bag: the stack the use button opens.
  virtual void SelectChest(int bagSlot) = 0;
  // The bag's use button after a chest click: opens the selected chest.
  virtual void OpenTreasureChest() = 0;
  // The bag closes: the reward text goes with it.
  virtual void HideRewardsText() = 0;
};

class TradingItemClicks {
 public:
  virtual ~TradingItemClicks() = default;
  virtual const GameObject* TradingWindowObject() const = 0;
  // Equipment clicked in the bag: the item the add-to-trade button moves.
  virtual void SelectForTrading(int bagSlot) = 0;
  // An item in the trade window: its description there.
  virtual void ShowTradingItem(const std::string& information) = 0;
  // The bag's add-to-trade button: moves the selected bag item into the trade window.
  virtual void AddItemToTrading() = 0;
};

// Where an item lies, by the names of the windows' grids.
enum class ItemPlace { None, Bag, XuanJingGrid, EquipmentGrid, Shop, TradingWindow };

struct ItemClicks {
  // The registered windows; null while a window's manager does not exist.
  static BagItemClicks* bag;
  static EquipmentItemClicks* equipment;
  static ShopItemClicks* shop;
  static EnhanceItemClicks* enhance;
  static ChestItemClicks* chests;
  static TradingItemClicks* trading;

  // For a manager's OnDestroy: clears `slot` only if `window` still holds it (a newer window
  // of the same kind may have registered since).
  template <class T>
  static void Unregister(T*& slot, std::type_identity_t<const T*> window) {
    if (slot == window) slot = nullptr;
  }

  // The window `item` lies in, checking the places of an equipment click in their order: bag,
  // equipment grid, shop, trade window.
  static ItemPlace LocateEquipment(const GameObject& item);
  // Bag, stone grid, shop.
  static ItemPlace LocateXuanJing(const GameObject& item);
  // Bag only.
  static ItemPlace LocateChest(const GameObject& item);

  static void EquipmentClicked(const Equipment& item);
  static void XuanJingClicked(const XuanJing& item);
  static void ChestClicked(const TreasureChest& item);
};

}  // namespace items
}  // namespace q
