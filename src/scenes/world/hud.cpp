// The world HUD: two canvases, the windows in drawing order.
#include "chat/chat.hpp"
#include "items/enhance_manager.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/shop_manager.hpp"
#include "items/treasure_chest_reward.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "settings/settings_manager.hpp"
#include "trade/player_trading_manager.hpp"

namespace q::scenes::world {

namespace {
// Notices lie above every window of the HUD canvas.
constexpr int kHudOrder = 10;
constexpr int kNoticeOrder = 20;
// The battle covers the HUD; notices stay above it.
constexpr int kBattleOrder = 15;
}  // namespace

void BuildHud(UIManager& ui, const nlohmann::json& values) {
  const WindowContext hud{style::Canvas("HUD", kHudOrder), ui, values};
  BuildControls(hud);
  BuildStatus(hud);
  BuildFeed(hud);
  // The chat's summary sits in the HUD like the feed; the windows below open over it.
  if (Chat::instance) BuildChat(hud, *Chat::instance);
  // The game menu lies above the bag and the equipment window.
  if (EquipmentManager* equipment = EquipmentManager::instance)
    BuildEquipmentWindow(hud, *equipment);
  // The bag opens above the trade window to offer an item.
  if (PlayerTradingManager* trading = PlayerTradingManager::instance)
    BuildTradingWindow(hud, *trading);
  if (InventoryManager* bag = InventoryManager::instance) BuildBag(hud, *bag);
  // The enhancement window lies over the bag; it holds the bag's stone slots.
  if (EnhanceManager* enhance = EnhanceManager::instance; enhance && InventoryManager::instance)
    BuildEnhanceWindow(hud, *enhance, *InventoryManager::instance);
  if (TreasureChestReward* chests = TreasureChestReward::instance;
      chests && InventoryManager::instance)
    BuildChestRewardText(*chests, *InventoryManager::instance);
  BuildDialog(hud);
  if (EnterDungeon* dungeon = EnterDungeon::instance) BuildDungeonWindows(hud, *dungeon);
  // The shop opens from the dialogue window and lies over it.
  if (ShopManager* shop = ShopManager::instance) BuildShop(hud, *shop);
  BuildMenu(hud);
  if (settings::SettingsManager* settings = settings::SettingsManager::instance)
    BuildSettings(hud, *settings);
  BuildAnnouncement(hud);
  BuildOverlays(hud);
  const WindowContext battle{style::Canvas("Battle", kBattleOrder), ui, values};
  BuildBattleEnd(battle, BuildBattle(battle));
  const WindowContext notices{style::Canvas("Notices", kNoticeOrder), ui, values};
  BuildNotices(notices);
  if (GameSLManager* save = GameSLManager::instance) BuildSaveNotice(notices, *save);
  if (EnhanceManager* enhance = EnhanceManager::instance) BuildEnhanceNotices(notices, *enhance);
  if (PlayerTradingManager* trading = PlayerTradingManager::instance)
    BuildTradingPrompt(notices, *trading);
}

}  // namespace q::scenes::world
