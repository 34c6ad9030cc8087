/*
 * Runs a purchase from the click on a shop copy to the payment. Start fills the slots so that
 * slot, copy and list entry share one index; a click stores that index, and both the question and
 * the confirmation look the goods up by it again. The buying methods check gold first, then room,
 * then add the item and only then take the gold. Their results go through one method that shows
 * the text, closes the question and writes to the feed.
 */
#include "items/shop_manager.hpp"

#include "audio/play.hpp"
#include "engine/services/format.hpp"
#include "engine/services/log.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"
#include "items/equipment.hpp"
#include "items/inventory_manager.hpp"
#include "items/xuan_jing.hpp"

namespace q {

ShopManager* ShopManager::instance = nullptr;

namespace {

void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

void SetShown(const Ref<Text>& text, bool shown) {
  if (text) text->gameObject().SetActive(shown);
}

constexpr const char* kNotEnoughGold = "购买失败，金钱不足。";
constexpr const char* kBagFull = "背包已满。";

// "<colour>name</color>": names are content, escaped all the same, so no text can change how
// the line renders.
std::string Coloured(const std::string& color, const std::string& name) {
  return color + text::EscapeForMarkup(name) + "</color>";
}

}  // namespace

void ShopManager::Awake() {
  instance = this;
  items::ItemClicks::shop = this;
}

void ShopManager::OnDestroy() {
  // Another manager may have taken the static pointer since, so only its current holder clears it.
  if (instance == this) instance = nullptr;
  items::ItemClicks::Unregister(items::ItemClicks::shop, this);
}

void ShopManager::Start() {
  // Slots are emptied first, since a slot's item is its first child and anything left there would
  // be found instead of the copy.
  for (const auto& slot : shopSlots)
    if (slot) items::RemoveItem(*slot);
  if (shopItemList.size() > shopSlots.size())
    Log::Warning("the shop has " + std::to_string(shopSlots.size()) + " slots for " +
                 std::to_string(shopItemList.size()) + " goods: the last " +
                 std::to_string(shopItemList.size() - shopSlots.size()) + " are not shown");
  for (std::size_t i = 0; i < shopItemList.size() && i < shopSlots.size(); ++i) {
    const GameObject* goods = shopItemList[i].get();
    // A missing entry or slot is skipped without shifting the rest, so goods 3 still lie in slot 3
    // when goods 2 are missing.
    if (!goods || !shopSlots[i]) continue;
    const int index = static_cast<int>(i);
    if (const auto* e = goods->GetComponent<Equipment>()) {
      GameObject& copy = items::PlaceCopy(*goods, shopSlots, index, e->equipmentName);
      copy.GetComponent<Equipment>()->shopID = index;
    } else if (const auto* x = goods->GetComponent<XuanJing>()) {
      GameObject& copy = items::PlaceCopy(*goods, shopSlots, index, x->xuanJingName);
      auto* stone = copy.GetComponent<XuanJing>();
      stone->shopID = index;
      // One stone is sold at a time: a count on the goods would read as stock.
      if (stone->xuanJingHeldText) stone->xuanJingHeldText->gameObject().SetActive(false);
    }
  }
}

void ShopManager::Update() {
  if (goldText && InventoryManager::instance)
    goldText->text = FormatInt(InventoryManager::instance->gold);
}

GameObject* ShopManager::Selected() const {
  // The sign test comes first so that the cast only sees values it leaves unchanged.
  if (shopID < 0 || static_cast<std::size_t>(shopID) >= shopItemList.size()) return nullptr;
  return shopItemList[static_cast<std::size_t>(shopID)].get();
}

void ShopManager::ShowShopItem(const std::string& text, int id) {
  if (shopItemInfo) {
    shopItemInfo->text = text;
    if (GameObject* panel = shopItemInfo->gameObject().parent()) panel->SetActive(true);
  }
  SetShown(buyBtn, true);
  // Kept for the buy and confirm buttons, whose handlers are passed no goods.
  shopID = id;
}

void ShopManager::BuyBtnClicked() {
  const GameObject* goods = Selected();
  if (!goods) return;
  std::string color;
  int price = 0;
  if (const auto* e = goods->GetComponent<Equipment>()) {
    color = e->color;
    price = e->boughtPrice;
  } else if (const auto* x = goods->GetComponent<XuanJing>()) {
    color = x->color;
    price = x->boughtPrice;
  } else {
    return;
  }
  if (confirmPurchaseText)
    confirmPurchaseText->text = "购买" + Coloured(color, goods->name) + "需要<color=yellow>" +
                                FormatInt(PriceInGold(price)) + "金</color>，是否购买？";
  // The last outcome goes: an empty bar would stand where it was.
  if (purchasePromptText) purchasePromptText->text.clear();
  SetShown(purchasePromptText, false);
  SetShown(confirmPurchaseWindow, true);
}

void ShopManager::ConfirmPurchase() {
  const GameObject* goods = Selected();
  if (!goods) return;
  if (goods->GetComponent<Equipment>())
    BuyEquipment(*goods);
  else if (goods->GetComponent<XuanJing>())
    BuyXuanJing(*goods);
}

void ShopManager::BuyEquipment(const GameObject& goods) {
  InventoryManager* bag = InventoryManager::instance;
  if (!bag) return;
  const auto& e = *goods.GetComponent<Equipment>();
  const int price = PriceInGold(e.boughtPrice);
  // Equality passes: goods at 25000 copper cost 2 gold, and a player holding exactly 2 can buy
  // them.
  if (bag->gold < price) return Outcome(kNotEnoughGold);
  // The gold is spent only after the bag has accepted the item, so a full bag costs the player
  // nothing.
  if (!bag->AddEquipment(goods, e.equipmentName)) return Outcome(kBagFull);
  bag->SpendGold(price);
  audio::Play(audio::Cue::Buy);
  Outcome("成功购买 " + Coloured(e.color, e.equipmentName));
}

void ShopManager::BuyXuanJing(const GameObject& goods) {
  InventoryManager* bag = InventoryManager::instance;
  if (!bag) return;
  const auto& x = *goods.GetComponent<XuanJing>();
  const int price = PriceInGold(x.boughtPrice);
  if (bag->gold < price) return Outcome(kNotEnoughGold);
  // Room is worked out before the add. One held stack of the same level is enough, since the stone
  // joins it and needs no new slot: a level 3 stone can be bought with a full bag if a level 3
  // stack exists.
  bool stacks = false;
  for (const auto& slot : bag->xuanJingSlots)
    if (const XuanJing* stack = items::ItemIn<XuanJing>(slot.get()))
      stacks = stacks || stack->xuanJingLevel == x.xuanJingLevel;
  // A new kind of stone needs a stone slot and a bag slot for the copy shown in the bag.
  if (!stacks &&
      (items::FirstEmptySlot(bag->slots) < 0 || items::FirstEmptySlot(bag->xuanJingSlots) < 0)) {
    Outcome(kBagFull);
    bag->ShowXuanJingInBag();
    return;
  }
  bag->AddXuanJing(goods);
  bag->SpendGold(price);
  audio::Play(audio::Cue::Buy);
  Outcome("成功购买 " + Coloured(x.color, x.xuanJingName) + "×1");
  bag->ShowXuanJingInBag();
}

void ShopManager::Outcome(const std::string& outcome) {
  if (purchasePromptText) {
    purchasePromptText->text = outcome;
    SetShown(purchasePromptText, true);
  }
  // Runs even when there is no outcome text to show, so a reported result closes the question
  // either way.
  SetShown(confirmPurchaseWindow, false);
  feed("\n[系]" + outcome);
}

void ShopManager::CancelPurchase() {
  SetShown(confirmPurchaseWindow, false);
}

void ShopManager::CloseShopBtnClicked() {
  SetShown(buyBtn, false);
  SetShown(confirmPurchaseWindow, false);
  SetShown(purchasePromptText, false);
  if (shopItemInfo)
    if (GameObject* panel = shopItemInfo->gameObject().parent()) panel->SetActive(false);
}

void ShopManager::OpenShop() {
  SetShown(shopUI, true);
}

void ShopManager::CloseShop() {
  // The inner panels are hidden before the window, so reopening it does not bring back an old
  // question, outcome or description.
  CloseShopBtnClicked();
  SetShown(shopUI, false);
}

}  // namespace q
