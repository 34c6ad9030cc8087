// The world HUD: two canvases, the windows in drawing order.
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "trade/player_trading_manager.hpp"

namespace q::scenes::world {

namespace {
// Notices lie above every window of the HUD canvas.
constexpr int kHudOrder = 10;
constexpr int kNoticeOrder = 20;
}  // namespace

void BuildHud(UIManager& ui, const nlohmann::json& values) {
  const WindowContext hud{style::Canvas("HUD", kHudOrder), ui, values};
  BuildControls(hud);
  BuildStatus(hud);
  BuildFeed(hud);
  // The game menu lies above the bag and the equipment window.
  if (EquipmentManager* equipment = EquipmentManager::instance)
    BuildEquipmentWindow(hud, *equipment);
  // The bag opens above the trade window to offer an item.
  if (PlayerTradingManager* trading = PlayerTradingManager::instance)
    BuildTradingWindow(hud, *trading);
  if (InventoryManager* bag = InventoryManager::instance) BuildBag(hud, *bag);
  BuildDialog(hud);
  BuildMenu(hud);
  BuildAnnouncement(hud);
  BuildOverlays(hud);
  const WindowContext notices{style::Canvas("Notices", kNoticeOrder), ui, values};
  BuildNotices(notices);
  if (GameSLManager* save = GameSLManager::instance) BuildSaveNotice(notices, *save);
  if (PlayerTradingManager* trading = PlayerTradingManager::instance)
    BuildTradingPrompt(notices, *trading);
}

}  // namespace q::scenes::world
