// The world HUD: its canvas with the window stack, and the notices' canvas above it.
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "world/hud/window_stack.hpp"

namespace q::scenes::world {

namespace {
// Notices lie above every window of the HUD canvas, the battle included.
constexpr int kHudOrder = 10;
constexpr int kNoticeOrder = 20;
}  // namespace

void BuildHud(WorldParts& parts, const nlohmann::json& values) {
  UIManager& ui = *parts.ui;
  GameObject& canvas = style::Canvas("HUD", kHudOrder);
  const WindowContext hud{canvas, ui, values, parts};
  BuildControls(hud);
  BuildStatus(hud);
  BuildFeed(hud);
  // The chat's summary sits in the HUD like the feed; the windows below open over it.
  if (parts.chat) BuildChat(hud, *parts.chat);
  // The game menu lies above the bag and the equipment window.
  if (parts.equipment) BuildEquipmentWindow(hud, *parts.equipment);
  // The bag opens above the trade window to offer an item.
  if (parts.trading) BuildTradingWindow(hud, *parts.trading);
  if (parts.bag) BuildBag(hud, *parts.bag);
  // The enhancement window lies over the bag; it holds the bag's stone slots.
  if (parts.enhance && parts.bag) BuildEnhanceWindow(hud, *parts.enhance, *parts.bag);
  if (parts.chests && parts.bag) BuildChestRewardText(*parts.chests, *parts.bag);
  BuildDialog(hud);
  if (parts.dungeon) BuildDungeonWindows(hud, *parts.dungeon);
  // The shop opens from the dialogue window and lies over it.
  if (parts.shop) BuildShop(hud, *parts.shop);
  BuildMenu(hud);
  if (parts.settings) BuildSettings(hud, *parts.settings);
  BuildAnnouncement(hud);
  BuildOverlays(hud);
  parts.battleSystem = &BuildBattle(hud);
  BuildBattleEnd(hud, *parts.battleSystem);
  // The order of the calls above is only the order of the closed windows: the stack puts the
  // open ones above all of the HUD, the one shown or pressed last in front.
  parts.windows = &canvas.AddComponent<WindowStack>();
  StackWindows(canvas, parts, *parts.windows);
  const WindowContext notices{style::Canvas("Notices", kNoticeOrder), ui, values, parts};
  BuildNotices(notices);
  if (parts.save) BuildSaveNotice(notices, *parts.save);
  if (parts.enhance) BuildEnhanceNotices(notices, *parts.enhance);
  if (parts.trading) BuildTradingPrompt(notices, *parts.trading);
  // Last: the lost link's notice lies above everything, the battle included.
  if (parts.connection) BuildConnectionNotice(notices, *parts.connection);
}

}  // namespace q::scenes::world
