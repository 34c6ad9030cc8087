#pragma once
// What building the world scene makes, in one place: the managers, the player's and the
// avatars' templates, the item catalogue with its templates, the pickups on the maps and the
// map exits. BuildWorldScene fills it as it goes; the HUD's window builders and the connecting
// functions (scenes/world_wiring.hpp) take it, so that no part of the wiring looks a manager up
// through its `instance`. A part a world does not have stays null: the tests build smaller
// worlds with the same builders and connecting functions.
#include <vector>

#include "engine/core/game_object.hpp"
#include "items/templates_by_id.hpp"
#include "world/feed/system_feed.hpp"

namespace q {
class BattleManager;
class BattleSystem;
class CharacterLink;
class Chat;
class ClientTcpSocket;
class ConnectionManager;
class DailyRewards;
class EnhanceManager;
class EnterDungeon;
class EquipmentManager;
class GameSLManager;
class InventoryManager;
class MonsterReward;
class MoveToNextMap;
class NameLabelSpacing;
class PlayerCamera;
class PlayerTradingManager;
class ShopManager;
class TreasureChestReward;
class UIManager;
class WindowStack;
}  // namespace q

namespace q::items {
class ItemCatalogue;
}
namespace q::settings {
class SettingsManager;
}

namespace q::scenes {

class TemplateStore;

struct WorldParts {
  // The world's own.
  UIManager* ui = nullptr;
  WindowStack* windows = nullptr;  // the HUD's windows, made with the HUD
  PlayerCamera* camera = nullptr;
  NameLabelSpacing* labels = nullptr;  // on the camera
  std::vector<Ref<MoveToNextMap>> exits;
  // The character and the items.
  GameObject* playerTemplate = nullptr;
  GameObject* avatarTemplate = nullptr;
  TemplateStore* store = nullptr;
  const items::ItemCatalogue* catalogue = nullptr;
  items::TemplateList templates;  // index = catalogue id
  std::vector<Ref<GameObject>> pickups;
  InventoryManager* bag = nullptr;
  EquipmentManager* equipment = nullptr;
  ShopManager* shop = nullptr;
  EnhanceManager* enhance = nullptr;
  TreasureChestReward* chests = nullptr;
  // The battle and the save.
  BattleManager* battle = nullptr;
  MonsterReward* reward = nullptr;
  BattleSystem* battleSystem = nullptr;  // made with the battle window
  GameSLManager* save = nullptr;
  // The NPCs' services, the trade and the chat.
  EnterDungeon* dungeon = nullptr;
  DailyRewards* dailyRewards = nullptr;
  PlayerTradingManager* trading = nullptr;
  Chat* chat = nullptr;
  // The game link (from the sign-in; none in a world started on its own) and its watch.
  ClientTcpSocket* link = nullptr;
  ConnectionManager* connection = nullptr;
  // The player's settings and their window.
  settings::SettingsManager* settings = nullptr;
  // The server's copy of the character.
  CharacterLink* characterLink = nullptr;

  // A line into the HUD's system feed, for whoever writes one; a line written once the HUD is
  // gone (the scene is ending) goes nowhere.
  FeedWriter::Function Feed() const;
};

}  // namespace q::scenes
