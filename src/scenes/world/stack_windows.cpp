// The HUD's windows in its window stack: which are modal, and what closing each from outside
// (Esc) does. Every window is registered here, once all are built, so that they all lie above
// the HUD's own buttons, bars and views.
#include <string_view>

#include "battle/battle_manager.hpp"
#include "chat/chat.hpp"
#include "items/enhance_manager.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/shop_manager.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "scenes/world/windows.hpp"
#include "settings/settings_manager.hpp"
#include "trade/player_trading_manager.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/hud/window_stack.hpp"

namespace q::scenes::world {

namespace {

// Hides the window: for a window whose manager keeps no state of it being open.
std::function<void()> Hide(GameObject& window) {
  return [w = Ref<GameObject>(&window)] {
    if (w) w->SetActive(false);
  };
}

}  // namespace

void StackWindows(GameObject& canvas, const WorldParts& parts, WindowStack& stack) {
  UIManager& ui = *parts.ui;
  auto add = [&](std::string_view name, StackOptions options) {
    if (GameObject* w = canvas.FindChild(name)) {
      if (!options.close && !options.modal) options.close = Hide(*w);
      stack.Add(*w, std::move(options));
    }
  };
  // A window that dims or covers the screen itself asks the stack for no more dimming.
  auto question = [](std::function<void()> cancel) {
    return StackOptions{.modal = true, .dim = 0, .close = std::move(cancel)};
  };

  add("FeedPanel", {});
  if (Chat* chat = parts.chat) add("ChatWindow", {.close = [chat] { chat->closeChat(); }});
  if (EquipmentManager* e = parts.equipment)
    add("EquipmentWindow", {.close = [e] { e->CloseEquipmentWindow(); }});
  if (PlayerTradingManager* t = parts.trading) {
    add("TradingWindow", {.close = [t] { t->CloseTradingBtnOnClicked(); }});
    // Another player's question: in front, but the player may walk on and answer later.
    add("TradingRequest", {.close = [t] { t->RefuseTradingBtnOnClicked(); }});
  }
  if (InventoryManager* bag = parts.bag) {
    add("Bag", {.close = [bag] {
          bag->CloseBag();
          if (bag->bagUI) bag->bagUI->SetActive(false);
        }});
    add("SellConfirm", question([bag] { bag->CancelSellBtnClicked(); }));
  }
  if (EnhanceManager* e = parts.enhance)
    add("EnhanceWindow", {.close = [e] { e->CloseEnhanceWindow(); }});
  // The dialogue is put away (a new talk starts it afresh).
  add("DialogUI", {});
  if (EnterDungeon* dungeon = parts.dungeon)
    add("ConfirmDungeonWindow", question([dungeon] { dungeon->RethinkDungeon(); }));
  if (ShopManager* shop = parts.shop) {
    add("Shop", {.close = [shop] { shop->CloseShop(); }});
    add("PurchaseConfirm", question([shop] { shop->CancelPurchase(); }));
  }
  add("SystemMenu", {.close = [&ui] { ui.SystemMenuClicked(); }});
  if (settings::SettingsManager* s = parts.settings)
    add("Settings", {.close = [s] { s->CloseSettings(); }});
  add("Announcement", {.modal = true, .close = [&ui] { ui.ConfirmAnnouncement(); }});
  // The battle is answered in it; its outcome shows over it for a moment, then over the map.
  add("BattleUI", {.modal = true, .dim = 0, .close = {}});
  if (BattleManager* battle = parts.battle)
    add("EndBattleUI", {.overModal = true, .close = [battle] { battle->CloseEndBattleUI(); }});
  add("ExitPanel", question(ui.ExitGameUI ? Hide(*ui.ExitGameUI) : std::function<void()>{}));
  add("OffLine", {.modal = true, .dim = 0, .close = {}});
  add("LoadingPanel", {.modal = true, .dim = 0, .close = {}});
}

}  // namespace q::scenes::world
