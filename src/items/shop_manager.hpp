#pragma once
// The shop keeper's shop: copies of the goods in the shop's slots, the price of the goods
// clicked, the purchase question and the purchase itself, paid in whole gold.
//
// Prices are the goods' boughtPrice in copper; the shop shows and charges boughtPrice / 10000
// whole gold and pays with the gold counter alone, so goods under 10000 copper cost nothing.
// The manager sits on an object that is always active; the window is `shopUI`.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "items/item_clicks.hpp"
#include "items/slot_model.hpp"
#include "money/coins.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class Text;

class ShopManager : public Component, public items::ShopItemClicks {
 public:
  Q_CLONEABLE(ShopManager)

  static ShopManager* instance;

  int shopID = 0;                             // index in shopItemList of the goods clicked
  std::vector<Ref<GameObject>> shopItemList;  // the goods: equipment and stone templates
  items::SlotList shopSlots;                  // goods i lie in slot i
  Ref<GameObject> shopGrid;                   // parent of the slots; its name identifies the shop
  Ref<Text> shopItemInfo;                     // its parent is the description panel
  Ref<GameObject> buyBtn;
  Ref<GameObject> confirmPurchaseWindow;
  Ref<Text> confirmPurchaseText;
  Ref<Text> purchasePromptText;  // the outcome; its object shows with it
  Ref<GameObject> shopUI;        // the shop window
  Ref<Text> goldText;            // the gold the player holds, which is what the shop takes

  FeedWriter feed{"ShopManager: the system feed"};  // connected by the scene

  void Awake() override;
  // Fills the slots with copies of the goods, once.
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The buy button: asks whether to buy the goods clicked.
  void BuyBtnClicked();
  // The question's confirm button: buys, or says why not.
  void ConfirmPurchase();
  // The question's cancel button.
  void CancelPurchase();
  // Hides the buy button, the question, the outcome and the description panel.
  void CloseShopBtnClicked();
  // The shop keeper's buy service, and the window's close control.
  void OpenShop();
  void CloseShop();

  // The price in whole gold the shop charges for `boughtPrice` copper.
  static int PriceInGold(int boughtPrice) { return money::WholeGold(boughtPrice); }

  // ShopItemClicks
  const GameObject* ShopGridObject() const override { return shopGrid.get(); }
  void ShowShopItem(const std::string& text, int shopID) override;

 private:
  // The goods selected, or null when shopID is no goods of the list.
  GameObject* Selected() const;
  void BuyEquipment(const GameObject& goods);
  void BuyXuanJing(const GameObject& goods);
  // Shows the outcome, hides the question and writes the outcome's line to the system feed.
  void Outcome(const std::string& text);
};

}  // namespace q
