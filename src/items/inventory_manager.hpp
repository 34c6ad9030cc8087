#pragma once
// The bag: its slots, the stone slots, the description panel with its buttons, the money and
// the sale of equipment. Every item window shares the slot model of slot_model.hpp.
//
// For other windows and subsystems:
//   income (battle rewards, sales)   AddCopper(amount)
//   spending whole gold (the shop)   SpendGold(count)
//   an equipment item into the bag   AddEquipment(template)   (null: the bag is full)
//   one stone into the stone slots   AddXuanJing(template), then ShowXuanJingInBag()
//   what lies in a bag slot          EquipmentInSlot(i), ItemInSlot(i)
//   a stone stack                    XuanJingInSlot(i)
//   moving an item out of the bag    items::MoveInto(*ItemInSlot(i), otherSlot, scale): the bag
//                                    slot is empty as soon as its child has moved
//   destroying a bag item            RemoveItem(i) (the slot is empty again at once)
//   one more chest                   AddChest(template)
//   a trade's items back and in      FreeSlotsForTrade(), TakeFromTrade(items)
//   what the save writes as the bag  ItemsToSave() (the items away for a trade included)
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "items/bag_claims.hpp"
#include "items/item_clicks.hpp"
#include "items/slot_model.hpp"
#include "money/coins.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class Equipment;
class Text;
class TreasureChest;
class XuanJing;

namespace items {
// One bag slot as the save writes it: the item's catalogue id, and beside it an equipment's
// enhancement level or a chest stack's count.
struct SavedBagItem {
  int saveID = 0;
  int value = 0;
  bool operator==(const SavedBagItem&) const = default;
};
}  // namespace items

class InventoryManager : public Component, public items::BagItemClicks {
 public:
  Q_CLONEABLE(InventoryManager)

  static InventoryManager* instance;

  items::SlotList slots;          // bag slots, index = slot number
  items::SlotList xuanJingSlots;  // stone slots
  int equipmentID = 0;            // bag slot of the selected equipment
  Ref<GameObject> bagUI;
  Ref<GameObject> bagGrid;       // parent of the bag slots; its name identifies the bag
  Ref<GameObject> xuanJingGrid;  // parent of the stone slots
  Ref<Text> equipmentInfo;
  Ref<GameObject> describeGameObject;
  Ref<Text> GoldText;
  Ref<Text> SilverText;
  Ref<Text> CopperText;
  Ref<Text> confirmSellText;  // its parent is the sell confirmation window
  Ref<GameObject> useBtn;
  Ref<GameObject> enhanceBtn;
  Ref<GameObject> sellBtn;
  Ref<GameObject> addToTradingBtn;
  // Bag mode: 0 normal, 1 selling (the shop keeper), 2 trading (the trade window).
  int btnCase = 0;
  int useBtnCase = 0;  // 0 the use button equips, 1 it opens the selected chest
  int gold = 0;
  int silver = 0;
  int copper = 0;

  FeedWriter feed{"InventoryManager: the system feed"};  // connected by the scene

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Carries copper into silver and silver into gold, and shows the three counters.
  void RefreshMoney();
  // Rebuilds the display copies of the stone stacks in the bag slots.
  void ShowXuanJingInBag();

  // Handlers of the description panel's buttons and of the sell confirmation.
  void UseBtnOnClicked();
  void SellBtnClicked();
  // Sells the selected equipment; an enhanced one only on the second confirmation, after the
  // question names its level (SellEnhancedText).
  void ConfirmSellBtnClicked();
  static std::string SellEnhancedText(const Equipment& item);
  void CancelSellBtnClicked();
  void AddToTradingBtnOnClicked();
  // Resets the bag's state when the player closes it (the window itself stays as it is).
  void CloseBag();
  // Shows the bag window.
  void OpenBag();

  // Income in copper: added to `copper` and carried upward on the next frame. The whole money
  // saturates at money::kMaxCopper and never goes below 0 (money/coins.hpp).
  void AddCopper(long long amount);
  // Takes `count` whole gold if there is that much; false (and nothing taken) otherwise.
  bool SpendGold(int count);
  // The money as one copper total (gold × 10000 + silver × 100 + copper), held in its bounds.
  std::int32_t MoneyInCopper() const;
  // The money becomes `copper` in all: it goes into the copper counter and is carried upward on
  // the next frame (a loaded game).
  void SetMoneyInCopper(std::int32_t copper);

  // A copy of an equipment template in the lowest empty bag slot, named `name` (the template's
  // equipmentName when empty); null when every bag slot is taken, or every one left is kept for
  // the items of an open trade (items/bag_claims.hpp).
  GameObject* AddEquipment(const GameObject& equipmentTemplate, std::string name = {});
  // One stone of `stoneTemplate`, by the stacking rule: the first stack of its level grows,
  // else a new stack in the lowest empty stone slot. The display copies are not rebuilt here.
  enum class XuanJingAdded { Stacked, NewStack, SlotsFull };
  XuanJingAdded AddXuanJing(const GameObject& stoneTemplate);
  // One more chest of `chestTemplate`: onto the first stack of its name, else a new stack in the
  // lowest empty slot. False when neither is possible.
  bool AddChest(const GameObject& chestTemplate);

  // How many items a trade can bring into the bag: slots that are empty or show only a stone
  // copy (the copies give way).
  int FreeSlotsForTrade() const;
  // One item coming from a trade: an own item moving back (`own`) or a new item of the
  // equipment template `tmpl`; `itemId` names it in the log.
  struct FromTrade {
    int itemId = 0;
    GameObject* own = nullptr;
    const GameObject* tmpl = nullptr;
  };
  // Each item, in order, into the lowest slot FreeSlotsForTrade counts (an own item's slot field
  // follows it); the stone copies give way and come back where room is left. An item that finds
  // no slot is logged as an error and stays where it was (or is not made).
  void TakeFromTrade(const std::vector<FromTrade>& items);

  // What the save writes as the bag's, by slot: the equipment and the chest stacks lying in each
  // slot, and the items away from the bag for a while (items/bag_claims.hpp) in the slots no item
  // takes; an item away that finds no slot left is logged and not saved. Stone copies are not
  // saved (the stones are, in their own slots).
  std::vector<std::optional<items::SavedBagItem>> ItemsToSave() const;

  GameObject* ItemInSlot(int slot) const;
  Equipment* EquipmentInSlot(int slot) const;
  XuanJing* XuanJingInSlot(int xuanJingSlot) const;
  // Destroys the item of bag slot `slot`; the slot is empty again at once.
  void RemoveItem(int slot);

  // BagItemClicks
  const GameObject* BagGridObject() const override { return bagGrid.get(); }
  const GameObject* XuanJingGridObject() const override { return xuanJingGrid.get(); }
  void EquipmentClickedInBag(const Equipment& item) override;
  void XuanJingClickedInBag(const XuanJing& item) override;
  void ChestClickedInBag(const TreasureChest& item) override;

 private:
  void SetCoins(const money::Coins& coins);
  // The equipment the sell handlers act on: the one in bag slot equipmentID, if any.
  Equipment* SelectedEquipment() const;
  void ShowDescription(const std::string& information);

  Ref<GameObject> askedAgainFor_;  // the enhanced item whose second question is showing
};

namespace items {
// The price text of a sale: G金 M银 C铜 with their colours.
std::string CoinsText(std::int32_t copper);
}  // namespace items

}  // namespace q
