/*
 * Keeps the bag: its money, its slots with equipment, chests and stone copies, and the separate
 * stone slots that hold the real stacks. A click on an item shows its description and the buttons
 * that fit, and for equipment and chests notes what the use button does; the button handlers run
 * later and look the equipment up again by slot. Money lives in three fields that Update carries
 * and displays each frame. While a trade has items out, BagClaims makes AddEquipment hold slots
 * back and ItemsToSave include those items.
 */
#include "items/inventory_manager.hpp"

#include <algorithm>
#include <limits>

#include "audio/play.hpp"
#include "engine/services/format.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "items/bag_claims.hpp"
#include "items/equipment.hpp"
#include "items/equipment_manager.hpp"
#include "items/item_texts.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"
#include "money/coins.hpp"

namespace q {

InventoryManager* InventoryManager::instance = nullptr;

namespace {

void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace

namespace items {

// Each of the three coins gets its number and its label, even when the number is zero.
std::string CoinsText(std::int32_t copper) {
  const money::Coins c = money::Split(copper);
  return FormatInt(c.gold) + "<color='#FFFF00'>金</color>" + FormatInt(c.silver) +
         "<color='#C0C0C0'>银</color>" + FormatInt(c.copper) + "<color='#CD661D'>铜</color>";
}

}  // namespace items

void InventoryManager::Awake() {
  instance = this;
  items::ItemClicks::bag = this;
}

void InventoryManager::OnDestroy() {
  // A manager that has already been replaced must not clear the pointer to its successor.
  if (instance == this) instance = nullptr;
  items::ItemClicks::Unregister(items::ItemClicks::bag, this);
}

void InventoryManager::Start() {
  // Opened once so that everything inside wakes up, then closed: the bag starts closed.
  SetShown(bagUI, true);
  SetShown(bagUI, false);
}

void InventoryManager::Update() {
  RefreshMoney();
}

void InventoryManager::SetCoins(const money::Coins& coins) {
  gold = coins.gold;
  silver = coins.silver;
  copper = coins.copper;
}

void InventoryManager::RefreshMoney() {
  // The carried amounts go back into the fields, not just into the texts; SetMoneyInCopper depends
  // on this.
  SetCoins(money::Carried(gold, silver, copper));
  if (GoldText) GoldText->text = FormatInt(gold);
  if (SilverText) SilverText->text = FormatInt(silver);
  if (CopperText) CopperText->text = FormatInt(copper);
}

std::int32_t InventoryManager::MoneyInCopper() const {
  return money::Capped(money::TotalOf(gold, silver, copper));
}

void InventoryManager::SetMoneyInCopper(std::int32_t total) {
  // Everything goes in as copper and is carried into silver and gold by the next RefreshMoney.
  // Until then `gold` is 0, so SpendGold refuses any count above 0.
  SetCoins({0, 0, total});
}

void InventoryManager::AddCopper(long long amount) {
  SetCoins(money::Added({gold, silver, copper}, amount));
}

bool InventoryManager::SpendGold(int count) {
  // A negative count would add gold. Only the gold field pays: silver and copper are not changed
  // into gold, however much there is of them.
  if (count < 0 || gold < count) return false;
  gold -= count;
  return true;
}

void InventoryManager::ShowXuanJingInBag() {
  // The old copies go first, so a repeated call does not double them and their slots can be used
  // again.
  for (const auto& slot : slots)
    if (items::ItemIn<XuanJing>(slot.get())) items::RemoveItem(*slot);
  for (const auto& stoneSlot : xuanJingSlots) {
    XuanJing* stack = items::ItemIn<XuanJing>(stoneSlot.get());
    if (!stack) continue;
    const int free = items::FirstEmptySlot(slots);
    if (free < 0) continue;  // the bag is full: this stack gets no copy
    // The copy keeps the stack's own slot number: a click on it acts on the stack.
    const int stackSlot = stack->xuanJingSlotsID;
    GameObject& copy = items::PlaceCopy(stack->gameObject(), slots, free, stack->xuanJingName);
    copy.GetComponent<XuanJing>()->xuanJingSlotsID = stackSlot;
  }
}

GameObject* InventoryManager::ItemInSlot(int slot) const {
  return items::ItemIn(items::SlotAt(slots, slot));
}

// Null also when the slot holds a chest or a stone copy, so callers need a single test for whether
// equipment lies there.
Equipment* InventoryManager::EquipmentInSlot(int slot) const {
  return items::ItemIn<Equipment>(items::SlotAt(slots, slot));
}

XuanJing* InventoryManager::XuanJingInSlot(int xuanJingSlot) const {
  return items::ItemIn<XuanJing>(items::SlotAt(xuanJingSlots, xuanJingSlot));
}

void InventoryManager::RemoveItem(int slot) {
  if (GameObject* s = items::SlotAt(slots, slot)) items::RemoveItem(*s);
}

GameObject* InventoryManager::AddEquipment(const GameObject& equipmentTemplate, std::string name) {
  const Equipment* e = equipmentTemplate.GetComponent<Equipment>();
  if (!e) return nullptr;
  // A slot showing a stone copy counts as taken here, unlike in FreeSlotsForTrade.
  const int free = items::FirstEmptySlot(slots);
  if (free < 0) return nullptr;
  // Slots an open trade needs for the items it holds stay free.
  if (const items::BagClaims* claims = items::BagClaims::current) {
    const auto empty = std::count_if(slots.begin(), slots.end(), [](const Ref<GameObject>& s) {
      return s && s->children().empty();
    });
    // With 2 slots claimed, 2 empty ones are not enough and the item is refused; with 3 it takes
    // one and leaves the 2.
    if (empty <= claims->BagSlotsClaimed()) return nullptr;
  }
  if (name.empty()) name = e->equipmentName;
  return &items::PlaceCopy(equipmentTemplate, slots, free, std::move(name));
}

InventoryManager::XuanJingAdded InventoryManager::AddXuanJing(const GameObject& stoneTemplate) {
  const XuanJing* stone = stoneTemplate.GetComponent<XuanJing>();
  // A template that is no stone gets the same answer as full slots; the caller cannot tell the two
  // apart.
  if (!stone) return XuanJingAdded::SlotsFull;
  for (const auto& slot : xuanJingSlots)
    if (XuanJing* stack = items::ItemIn<XuanJing>(slot.get());
        stack && stack->xuanJingLevel == stone->xuanJingLevel) {
      // The level alone decides the stack. At the int limit the count stays as it is and the
      // answer is still Stacked.
      if (stack->xuanJingHeld < std::numeric_limits<int>::max()) stack->xuanJingHeld += 1;
      return XuanJingAdded::Stacked;
    }
  const int free = items::FirstEmptySlot(xuanJingSlots);
  if (free < 0) return XuanJingAdded::SlotsFull;
  items::PlaceCopy(stoneTemplate, xuanJingSlots, free, stone->xuanJingName);
  return XuanJingAdded::NewStack;
}

bool InventoryManager::AddChest(const GameObject& chestTemplate) {
  for (const auto& slot : slots) {
    TreasureChest* held = items::ItemIn<TreasureChest>(slot.get());
    // Chests stack by object name, so the first copy is placed below under the template's own
    // name; under another name, the next chest of the kind would not find it.
    if (held && held->gameObject().name == chestTemplate.name) {
      held->chestHeld += 1;
      return true;
    }
  }
  const int empty = items::FirstEmptySlot(slots);
  if (empty < 0) return false;
  items::PlaceCopy(chestTemplate, slots, empty, chestTemplate.name, items::kSlotScale);
  return true;
}

namespace {

bool ShowsStoneCopy(const Ref<GameObject>& slot) {
  return items::ItemIn<XuanJing>(slot.get()) != nullptr;
}

}  // namespace

int InventoryManager::FreeSlotsForTrade() const {
  // Slots with stone copies count as free because TakeFromTrade may clear the copies for real
  // items: 3 empty slots and 2 copies give 5.
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const auto& slot) {
    return slot && (slot->children().empty() || ShowsStoneCopy(slot));
  }));
}

void InventoryManager::TakeFromTrade(const std::vector<FromTrade>& items) {
  // Set when the stone copies have been removed: they are cleared at most once per call, only if
  // room runs out, and come back at the end.
  bool copiesCleared = false;
  for (const FromTrade& item : items) {
    int slot = items::FirstEmptySlot(slots);
    if (slot < 0 && !copiesCleared) {
      // Stone copies only show the stacks: real items take their place, the copies come back
      // where room is left.
      for (const auto& s : slots)
        if (ShowsStoneCopy(s)) items::RemoveItem(*s);
      copiesCleared = true;
      slot = items::FirstEmptySlot(slots);
    }
    if (slot < 0) {
      Log::Error("交易物品" + std::to_string(item.itemId) + "找不到背包空位。");
      // Only this item is passed over; the rest of the list is still tried.
      continue;
    }
    if (item.own) {
      // The bag's own item moves back as the same object, keeping its enhancement and stats; an
      // item from the other side is built from its template instead.
      items::MoveInto(*item.own, *items::SlotAt(slots, slot), items::kSlotScale);
      // A later click selects the item by this number, so it must match the new slot.
      if (auto* e = item.own->GetComponent<Equipment>()) e->slotsID = slot;
    } else if (const Equipment* e = item.tmpl ? item.tmpl->GetComponent<Equipment>() : nullptr) {
      items::PlaceCopy(*item.tmpl, slots, slot, e->equipmentName);
    }
  }
  // Runs after the last item is placed, so that the returning copies cannot take a slot a real
  // item needs.
  if (copiesCleared) ShowXuanJingInBag();
}

std::vector<std::optional<items::SavedBagItem>> InventoryManager::ItemsToSave() const {
  // Each item is saved under the slot it lies in (its own slot field says the same on every
  // path the game has).
  std::vector<std::optional<items::SavedBagItem>> saved(slots.size());
  // The index in the result is the slot number. The second saved value is the level for equipment
  // but the count for a chest stack. A stone copy fits neither branch and leaves its entry empty.
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (const Equipment* e = items::ItemIn<Equipment>(slots[i].get()))
      saved[i] = items::SavedBagItem{e->saveID, e->enhancement};
    else if (const TreasureChest* c = items::ItemIn<TreasureChest>(slots[i].get());
             c && c->chestHeld > 0)
      saved[i] = items::SavedBagItem{c->saveID, c->chestHeld};
  // Equipment away for a trade is still the bag's: it goes into the slots no saved item takes,
  // so a run that ends mid-trade keeps it.
  if (const items::BagClaims* claims = items::BagClaims::current)
    for (const items::ClaimedItem& away : claims->ItemsAwayFromBag()) {
      // Looks for an empty entry, not an empty slot, so a slot showing a stone copy can serve.
      // With entries 0 and 2 taken, the first item away goes to 1 and the next to 3.
      auto slot = std::find(saved.begin(), saved.end(), std::nullopt);
      if (slot == saved.end()) {
        Log::Warning("存档时背包已满，交易中的物品" + std::to_string(away.saveID) + "未能保存。");
        continue;
      }
      *slot = items::SavedBagItem{away.saveID, away.enhancement};
    }
  return saved;
}

Equipment* InventoryManager::SelectedEquipment() const {
  // Goes by the slot number, so the answer is what lies there now; null once that is no longer
  // equipment.
  return EquipmentInSlot(equipmentID);
}

void InventoryManager::ShowDescription(const std::string& information) {
  if (equipmentInfo) equipmentInfo->text = information;
  SetShown(describeGameObject, true);
}

void InventoryManager::EquipmentClickedInBag(const Equipment& item) {
  // Built afresh: an item that has not drawn a frame yet has no text of its own.
  ShowDescription(items::EquipmentInformation(item));
  // `btnCase` is the mode the bag is in: 2 offers adding to a trade, 1 selling, and other values
  // using and enhancing.
  switch (btnCase) {
    case 2:
      SetShown(addToTradingBtn, true);
      break;
    case 1:
      SetShown(useBtn, false);
      SetShown(enhanceBtn, false);
      SetShown(sellBtn, true);
      break;
    default:
      SetShown(useBtn, true);
      SetShown(enhanceBtn, true);
      SetShown(sellBtn, false);
      break;
  }
  // Makes UseBtnOnClicked equip; a click on a chest sets 1, which makes it open the chest.
  useBtnCase = 0;
  // Taken from the item's own field, not from its place in `slots`: code that moves an item within
  // the bag must keep slotsID current, or selling would act on another slot.
  equipmentID = item.slotsID;
}

void InventoryManager::XuanJingClickedInBag(const XuanJing& item) {
  ShowDescription(items::XuanJingInformation(item.xuanJingName, item.description));
  // All four buttons go, so the selection left by an earlier click can stay as it is: there is no
  // button to act on it.
  SetShown(useBtn, false);
  SetShown(enhanceBtn, false);
  SetShown(sellBtn, false);
  SetShown(addToTradingBtn, false);
}

void InventoryManager::ChestClickedInBag(const TreasureChest& item) {
  ShowDescription(items::ChestInformation(item.chestName, item.description));
  SetShown(useBtn, true);
  SetShown(enhanceBtn, false);
  SetShown(sellBtn, false);
  useBtnCase = 1;
}

void InventoryManager::UseBtnOnClicked() {
  switch (useBtnCase) {
    case 0:
      // Equip works on the EquipmentManager's own equipmentID, set through SelectForEquipping, not
      // on the field of that name here.
      if (EquipmentManager* e = EquipmentManager::instance) e->Equip();
      break;
    case 1:
      if (auto* chests = items::ItemClicks::chests) chests->OpenTreasureChest();
      break;
    default:
      break;
  }
}

void InventoryManager::SellBtnClicked() {
  const Equipment* item = SelectedEquipment();
  if (!item) return;  // the selection no longer holds equipment
  // Each new sale starts the questions over, so a confirmation begun earlier does not count for
  // this one.
  askedAgainFor_ = nullptr;
  if (confirmSellText) {
    confirmSellText->text = "出售" + item->color + item->equipmentName + "</color>将获得" +
                            items::CoinsText(item->soldMoney) + "，是否出售？";
    if (GameObject* window = confirmSellText->gameObject().parent()) window->SetActive(true);
  }
}

std::string InventoryManager::SellEnhancedText(const Equipment& item) {
  return item.color + item.equipmentName + "</color>已强化到+" + std::to_string(item.enhancement) +
         "，卖出后强化随之失去，确定出售吗？";
}

void InventoryManager::ConfirmSellBtnClicked() {
  Equipment* item = SelectedEquipment();
  if (!item) return;
  // An enhanced item is asked about once more, naming its level, before it goes.
  if (item->enhancement > 0 && askedAgainFor_.get() != &item->gameObject()) {
    // The first press on a +3 item stores its object, changes the text and stops; the second finds
    // the same object and sells. Since the object is compared and not the slot, another enhanced
    // item in that slot gets its own question.
    askedAgainFor_ = &item->gameObject();
    if (confirmSellText) confirmSellText->text = SellEnhancedText(*item);
    return;
  }
  askedAgainFor_ = nullptr;
  // Read before RemoveItem, since `item` must not be used after it and the feed line still needs
  // the price.
  const std::int32_t price = item->soldMoney;
  AddCopper(price);
  RemoveItem(equipmentID);
  audio::Play(audio::Cue::Sell);
  if (confirmSellText)
    if (GameObject* window = confirmSellText->gameObject().parent()) window->SetActive(false);
  SetShown(sellBtn, false);
  feed("\n[系]获得 " + items::CoinsText(price) + "。");
}

void InventoryManager::CancelSellBtnClicked() {
  // Forgets a half-confirmed sale, also when the bag closes, since CloseBag comes through here.
  askedAgainFor_ = nullptr;
  if (confirmSellText)
    if (GameObject* window = confirmSellText->gameObject().parent()) window->SetActive(false);
}

void InventoryManager::AddToTradingBtnOnClicked() {
  if (auto* trading = items::ItemClicks::trading) trading->AddItemToTrading();
}

void InventoryManager::CloseBag() {
  // Back to the normal mode, so a bag last used for selling or trading offers use and enhance at
  // the next click.
  btnCase = 0;
  SetShown(useBtn, false);
  SetShown(enhanceBtn, false);
  SetShown(sellBtn, false);
  SetShown(addToTradingBtn, false);
  SetShown(describeGameObject, false);
  CancelSellBtnClicked();
  // The enhancement window and the chest reward text close here too once they exist.
  if (auto* enhance = items::ItemClicks::enhance) enhance->HideEnhanceWindow();
  if (auto* chests = items::ItemClicks::chests) chests->HideRewardsText();
}

void InventoryManager::OpenBag() {
  SetShown(bagUI, true);
}

}  // namespace q
