#pragma once
// The world scene's windows, one file each. A window builder makes its window from the style
// helpers and the scene values and hands the manager the handles it reads. The HUD's window
// stack (world/hud/window_stack.hpp) orders the open windows; the order of the calls in hud.cpp
// is that of the HUD's own buttons, bars and views below them.
#include <nlohmann/json.hpp>

#include "scenes/world_parts.hpp"

namespace q {
class GameObject;
class WindowStack;
}  // namespace q

namespace q::scenes::world {

// What a window builder gets.
struct WindowContext {
  GameObject& canvas;            // the canvas the window goes on
  UIManager& ui;                 // the manager whose handles it fills and whose handlers it binds
  const nlohmann::json& values;  // the world scene's values (assets/scenes/world.json)
  const WorldParts& parts;       // the other managers, for the buttons that reach them
};

// Joystick and direction buttons, below every other window; the moving mode picks the shown set.
void BuildControls(const WindowContext& w);
// Face, level, name and experience at the top left.
void BuildStatus(const WindowContext& w);
// The small feed at the bottom, its button, and the large feed panel it opens.
void BuildFeed(const WindowContext& w);
// The dialogue window "DialogUI" (hidden) with its DialogSystem, and the hidden talk buttons
// "TalkButtons/<role>", one for each NPC of the scene value "npcDialogs".
void BuildDialog(const WindowContext& w);
// The chat's summary at the bottom right with its button, and the big chat window it opens.
void BuildChat(const WindowContext& w, Chat& chat);
// The round buttons at the top right (menu, map) and the game menu with the stats panel.
void BuildMenu(const WindowContext& w);
// The settings window (hidden) above the game menu, which opens it; it applies the moving mode
// and title the player chose before.
void BuildSettings(const WindowContext& w, settings::SettingsManager& settings);
// The announcement shown when the world opens.
void BuildAnnouncement(const WindowContext& w);
// The full-screen layers: off-line panel, loading panel, exit confirmation.
void BuildOverlays(const WindowContext& w);
// Timed notices (title switch, stuck recovery, please-wait, chest text), on a canvas of their
// own above every window, the loading panel included.
void BuildNotices(const WindowContext& w);

// The dungeon's countdown (hidden) and the hidden confirmation "ConfirmDungeonWindow" with
// "Box/ConfirmDungeonWindowText", "Box/ConfirmEnterDungeon", "Box/ConfirmLeaveDungeon" (hidden)
// and "Box/RethinkDungeon"; after the dialogue window, whose handles it reads.
void BuildDungeonWindows(const WindowContext& w, EnterDungeon& dungeon);

// The bag (bag slots, description panel, money), its HUD button and the sell
// confirmation.
void BuildBag(const WindowContext& w, InventoryManager& bag);
// The equipment window with its eight slots, and its HUD button.
void BuildEquipmentWindow(const WindowContext& w, EquipmentManager& equipment);
// The save notice, on the notices canvas.
void BuildSaveNotice(const WindowContext& w, GameSLManager& save);
// The battle window with both sides' HUDs, the field, the message line and the commands; it
// carries the BattleSystem it returns, and is the window of the battle's manager of `w.parts`.
BattleSystem& BuildBattle(const WindowContext& w);
// The end-of-battle window, shown over the battle window as the battle ends.
void BuildBattleEnd(const WindowContext& w, BattleSystem& battle);
// The enhancement window over the bag, with the stone slots of the bag's manager and the
// enhancement slots; and its success and failure notices, on the notices canvas.
void BuildEnhanceWindow(const WindowContext& w, EnhanceManager& enhance, InventoryManager& bag);
void BuildEnhanceNotices(const WindowContext& w, EnhanceManager& enhance);
// The chest's "got" notice in the bag window (built first).
void BuildChestRewardText(TreasureChestReward& chests, InventoryManager& bag);
// The shop window with its purchase question, and the shop keeper's buy, sell and repair
// services in the dialogue window.
void BuildShop(const WindowContext& w, ShopManager& shop);
// The trade window with its two rows, the trade request window and the avatars' trade button
// "TradingButton" (hidden; the scene hands it to the avatar template).
void BuildTradingWindow(const WindowContext& w, PlayerTradingManager& trading);
// The modal notice of a lost link or a kick "ConnectionNotice" with "Box/Title", "Box/Text",
// "Box/Reconnect" and "Box/SignIn", above everything on the notices canvas.
void BuildConnectionNotice(const WindowContext& w, ConnectionManager& connection);
// The trade prompt (refusals, a full bag), on the notices canvas.
void BuildTradingPrompt(const WindowContext& w, PlayerTradingManager& trading);

// Registers the windows of the HUD canvas in its stack: which are modal, what Esc does to each.
void StackWindows(GameObject& canvas, const WorldParts& parts, WindowStack& stack);

// The whole HUD of `parts` (its UIManager must be there): the canvases and every window above,
// for the managers there are. The battle window's BattleSystem and the window stack go into
// `parts`.
void BuildHud(WorldParts& parts, const nlohmann::json& values);

}  // namespace q::scenes::world
