#include "items/inventory_manager.hpp"

#include <algorithm>
#include <limits>

#include "engine/services/format.hpp"
#include "engine/ui/text.hpp"
#include "items/bag_claims.hpp"
#include "items/equipment.hpp"
#include "items/equipment_manager.hpp"
#include "items/item_texts.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"
#include "money/coins.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {

InventoryManager* InventoryManager::instance = nullptr;

namespace {

void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

void Feed(std::string_view line) {
  if (UIManager* ui = UIManager::instance) ui->AppendSystemFeed(line);
}

}  // namespace

namespace items {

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
  SetCoins(money::Carried(gold, silver, copper));
  if (GoldText) GoldText->text = FormatInt(gold);
  if (SilverText) SilverText->text = FormatInt(silver);
  if (CopperText) CopperText->text = FormatInt(copper);
}

std::int32_t InventoryManager::MoneyInCopper() const {
  return money::Capped(money::TotalOf(gold, silver, copper));
}

void InventoryManager::SetMoneyInCopper(std::int32_t total) {
  SetCoins({0, 0, total});
}

void InventoryManager::AddCopper(long long amount) {
  SetCoins(money::Added({gold, silver, copper}, amount));
}

bool InventoryManager::SpendGold(int count) {
  if (count < 0 || gold < count) return false;
  gold -= count;
  return true;
}

void InventoryManager::ShowXuanJingInBag() {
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
  const int free = items::FirstEmptySlot(slots);
  if (free < 0) return nullptr;
  // Slots an open trade needs for the items it holds stay free.
  if (const items::BagClaims* claims = items::BagClaims::current) {
    const auto empty = std::count_if(slots.begin(), slots.end(), [](const Ref<GameObject>& s) {
      return s && s->children().empty();
    });
    if (empty <= claims->BagSlotsClaimed()) return nullptr;
  }
  if (name.empty()) name = e->equipmentName;
  return &items::PlaceCopy(equipmentTemplate, slots, free, std::move(name));
}

InventoryManager::XuanJingAdded InventoryManager::AddXuanJing(const GameObject& stoneTemplate) {
  const XuanJing* stone = stoneTemplate.GetComponent<XuanJing>();
  if (!stone) return XuanJingAdded::SlotsFull;
  for (const auto& slot : xuanJingSlots)
    if (XuanJing* stack = items::ItemIn<XuanJing>(slot.get());
        stack && stack->xuanJingLevel == stone->xuanJingLevel) {
      if (stack->xuanJingHeld < std::numeric_limits<int>::max()) stack->xuanJingHeld += 1;
      return XuanJingAdded::Stacked;
    }
  const int free = items::FirstEmptySlot(xuanJingSlots);
  if (free < 0) return XuanJingAdded::SlotsFull;
  items::PlaceCopy(stoneTemplate, xuanJingSlots, free, stone->xuanJingName);
  return XuanJingAdded::NewStack;
}

Equipment* InventoryManager::SelectedEquipment() const {
  return EquipmentInSlot(equipmentID);
}

void InventoryManager::ShowDescription(const std::string& information) {
  if (equipmentInfo) equipmentInfo->text = information;
  SetShown(describeGameObject, true);
}

void InventoryManager::EquipmentClickedInBag(const Equipment& item) {
  // Built afresh: an item that has not drawn a frame yet has no text of its own.
  ShowDescription(items::EquipmentInformation(item));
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
  useBtnCase = 0;
  equipmentID = item.slotsID;
}

void InventoryManager::XuanJingClickedInBag(const XuanJing& item) {
  ShowDescription(items::XuanJingInformation(item.xuanJingName, item.description));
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
  if (confirmSellText) {
    confirmSellText->text = "出售" + item->color + item->equipmentName + "</color>将获得" +
                            items::CoinsText(item->soldMoney) + "，是否出售？";
    if (GameObject* window = confirmSellText->gameObject().parent()) window->SetActive(true);
  }
}

void InventoryManager::ConfirmSellBtnClicked() {
  Equipment* item = SelectedEquipment();
  if (!item) return;
  const std::int32_t price = item->soldMoney;
  AddCopper(price);
  RemoveItem(equipmentID);
  if (confirmSellText)
    if (GameObject* window = confirmSellText->gameObject().parent()) window->SetActive(false);
  SetShown(sellBtn, false);
  Feed("\n[系]获得 " + items::CoinsText(price) + "。");
}

void InventoryManager::CancelSellBtnClicked() {
  if (confirmSellText)
    if (GameObject* window = confirmSellText->gameObject().parent()) window->SetActive(false);
}

void InventoryManager::AddToTradingBtnOnClicked() {
  if (auto* trading = items::ItemClicks::trading) trading->AddItemToTrading();
}

void InventoryManager::CloseBag() {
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
