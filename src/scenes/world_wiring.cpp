/*
 * Joins the parts of the world by handing managers to one another and setting their callbacks.
 * ConnectWorld runs one function per concern, and these skip the parts that are null, so a smaller
 * world can use them as they are. The callbacks hold a Ref and test it when called, so one that
 * fires after its target is gone does nothing or answers null or false. ConnectWorld belongs after
 * the HUD is built, since the battle system it connects is made with the battle window.
 */
#include "scenes/world_wiring.hpp"

#include "audio/play.hpp"
#include "battle/arrival_grace.hpp"
#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "battle/monster_reward.hpp"
#include "character/player_stats.hpp"
#include "character/role_titles.hpp"
#include "character/stats_panel.hpp"
#include "chat/chat.hpp"
#include "connection/connection_manager.hpp"
#include "engine/core/engine.hpp"
#include "items/enhance_manager.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/pickups.hpp"
#include "items/shop_manager.hpp"
#include "items/treasure_chest_reward.hpp"
#include "npc/daily_rewards/daily_rewards.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "scenes/world_character_link.hpp"
#include "scenes/world_drops.hpp"
#include "scenes/world_pickups.hpp"
#include "session/session.hpp"
#include "trade/player_trading_manager.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/labels/name_label_spacing.hpp"
#include "world/map_exit/move_to_next_map.hpp"

namespace q::scenes {

// The function holds its own Ref to the HUD's manager and nothing of this struct, so it may
// outlive the WorldParts it came from. With no `ui` it can still be called and drops the line.
FeedWriter::Function WorldParts::Feed() const {
  return [hud = Ref<UIManager>(ui)](std::string_view line) {
    if (hud) hud->AppendSystemFeed(line);
  };
}

void ConnectWorld(const WorldParts& parts) {
  ConnectFeed(parts);
  if (parts.ui) ConnectHudReadouts(*parts.ui);
  ConnectSave(parts);
  ConnectBattle(parts);
  if (parts.reward) ConnectBattleRewards(*parts.reward, parts);
  ConnectTrading(parts);
  ConnectNpcServices(parts);
  ConnectNotices(parts);
  if (parts.labels)
    parts.labels->player = [ui = Ref<UIManager>(parts.ui)]() -> GameObject* {
      // Looked up on each call because the player may not exist yet when the parts are connected.
      return ui ? ui->player.get() : nullptr;
    };
  ConnectPickups(parts);
  ConnectConnection(parts);
  ConnectCharacterLink(parts);
}

void ConnectFeed(const WorldParts& parts) {
  if (!parts.ui) return;
  const FeedWriter::Function feed = parts.Feed();
  // Works for any type with a `feed` member, and skips a null pointer, so absent managers need no
  // test of their own.
  auto connect = [&](auto* manager) {
    if (manager) manager->feed = feed;
  };
  connect(parts.bag);
  connect(parts.equipment);
  connect(parts.shop);
  connect(parts.chests);
  connect(parts.battleSystem);
  connect(parts.save);
  connect(parts.dungeon);
  connect(parts.dailyRewards);
  connect(parts.trading);
  connect(parts.chat);
  connect(parts.connection);
  // PlacePickups made these without a feed. A pickup carries one of the two components; the lookup
  // of the other gives null and is skipped.
  for (const Ref<GameObject>& pickup : parts.pickups) {
    if (!pickup) continue;
    connect(pickup->GetComponent<EquipmentOnWorld>());
    connect(pickup->GetComponent<XuanJingOnWorld>());
  }
}

void ConnectHudReadouts(UIManager& ui) {
  ui.readouts.progress = [](const GameObject& player) -> std::optional<HudProgress> {
    const auto* s = player.GetComponent<PlayerStats>();
    // An object without PlayerStats gives no value, so the HUD can tell "no figures" from figures
    // that are zero.
    if (!s) return std::nullopt;
    return HudProgress{s->playerLevel, s->currentExp, s->levelUpExp};
  };
  ui.readouts.statsText = [](const GameObject& player) -> std::optional<std::string> {
    const auto* s = player.GetComponent<PlayerStats>();
    if (!s) return std::nullopt;
    return character::StatsPanelText(*s);
  };
}

void ConnectSave(const WorldParts& parts) {
  GameSLManager* save = parts.save;
  if (!save) return;
  save->localPlayer = [hud = Ref<UIManager>(parts.ui)]() -> GameObject* {
    return hud ? hud->player.get() : nullptr;
  };
  // Here and below, a missing part leaves the manager's own member untouched instead of
  // overwriting it with null.
  if (parts.camera) save->camera = parts.camera;
  if (parts.bag) save->bag = parts.bag;
  if (parts.equipment) save->equipment = parts.equipment;
  if (parts.enhance) save->enhance = parts.enhance;
  if (PlayerStats* stats =
          parts.playerTemplate ? parts.playerTemplate->GetComponent<PlayerStats>() : nullptr) {
    // Set on the template the UI manager spawns the player from. The character is loaded when the
    // stats start and saved when they go, and the Ref covers the case where the save's manager
    // goes first.
    stats->onStart = [manager = Ref<GameSLManager>(save)] {
      if (manager) manager->LoadGame();
    };
    stats->onGone = [manager = Ref<GameSLManager>(save)] {
      if (manager) manager->SaveGame();
    };
  }
}

void ConnectBattle(const WorldParts& parts) {
  BattleManager* battle = parts.battle;
  if (!battle) return;
  // Without a HUD manager holdPlayer is left as it was, not set to a function that does nothing.
  if (parts.ui)
    battle->holdPlayer = [hud = Ref<UIManager>(parts.ui)](bool held) {
      if (hud) hud->playerHeld = held;
    };
  if (BattleSystem* system = parts.battleSystem) {
    system->manager = battle;
    if (parts.reward) system->drops = parts.reward;
  }
  // An arrival through a map exit sets the revive place and starts the player's grace anew.
  for (const Ref<MoveToNextMap>& exit : parts.exits)
    if (exit)
      exit->arrived = [manager = Ref<BattleManager>(battle),
                       hud = Ref<UIManager>(parts.ui)](const MoveToNextMap& e) {
        // The revive place moves even when there is no player to be found; the grace needs both
        // the player and its ArrivalGrace.
        if (manager)
          manager->SetRevivePlace(e.playerPosition, e.cameraMaxPosition, e.cameraMinPosition);
        if (GameObject* player = hud ? hud->player.get() : nullptr)
          if (auto* grace = player->GetComponent<ArrivalGrace>()) grace->Begin();
      };
}

void ConnectTrading(const WorldParts& parts) {
  PlayerTradingManager* trading = parts.trading;
  if (!trading) return;
  if (parts.bag) trading->inventory = parts.bag;
  if (parts.equipment) trading->equipment = parts.equipment;
  trading->templates = parts.templates;
  // Answers false once the manager is gone, so the trade sees a failed save and not a silent
  // success.
  if (parts.save)
    trading->saveGame = [manager = Ref<GameSLManager>(parts.save)] {
      return manager && manager->SaveOrShowFailure();
    };
}

void ConnectNotices(const WorldParts& parts) {
  UIManager* ui = parts.ui;
  if (PlayerStats* stats =
          parts.playerTemplate ? parts.playerTemplate->GetComponent<PlayerStats>() : nullptr;
      stats && ui)
    stats->levelledUp = [hud = Ref<UIManager>(ui)](int level) {
      if (hud) hud->ShowNotice(character::LevelUpNotice(level));
    };
  if (EnterDungeon* dungeon = parts.dungeon)
    dungeon->notice = [hud = Ref<UIManager>(ui)](std::string_view text) {
      if (hud) hud->ShowNotice(std::string(text));
      audio::Play(audio::Cue::Notice);
    };
}

void ConnectNpcServices(const WorldParts& parts) {
  if (EnterDungeon* dungeon = parts.dungeon) {
    if (parts.save) dungeon->save = parts.save;
    if (parts.battle) dungeon->battle = parts.battle;
  }
  if (DailyRewards* rewards = parts.dailyRewards) {
    if (parts.save) rewards->save = parts.save;
    if (parts.bag) rewards->bag = parts.bag;
  }
}

void ConnectPickups(const WorldParts& parts) {
  // Read once and copied into the callbacks, so a later change of session cannot file a place
  // under another account.
  const std::string account = Session::Current().account;
  auto connect = [&](auto* pickup) {
    // A pickup without a placeID has no place to remember, so its `taken` is left alone.
    if (!pickup || pickup->placeID.empty()) return;
    // Saved first: a run that ends right after keeps the item, and the place is remembered only
    // once the item is safe.
    pickup->taken = [save = Ref<GameSLManager>(parts.save), account, place = pickup->placeID] {
      if (save) save->SaveGame();
      RememberTakenPickup(account, place);
    };
  };
  for (const Ref<GameObject>& pickup : parts.pickups) {
    if (!pickup) continue;
    connect(pickup->GetComponent<EquipmentOnWorld>());
    connect(pickup->GetComponent<XuanJingOnWorld>());
  }
}

void ConnectConnection(const WorldParts& parts) {
  ConnectionManager* connection = parts.connection;
  if (!connection) return;
  connection->link = parts.link;
  // With no save part the callback is still set and answers false, so asking for a save reports
  // failure instead of calling an empty function.
  if (parts.save)
    connection->saveGame = [manager = Ref<GameSLManager>(parts.save)] {
      return manager && manager->SaveGame();
    };
  else
    connection->saveGame = [] { return false; };
  // The sign-in scene takes the link over afresh and signs the session out.
  connection->toSignIn = [] { Engine::Current().LoadScene(kSignInScene); };
  // Back on the link, the server's copy of the character catches up as at the start: the record
  // as it stands, then the commits owed from while the link was down.
  connection->resumed.RemoveAllListeners();  // connected again when a test adds parts
  if (parts.save)
    connection->resumed.AddListener([save = Ref<GameSLManager>(parts.save)] {
      // Tested when the link resumes and not when connecting, so characterReady may be set after
      // this function has run.
      if (save && save->characterReady) save->characterReady();
    });
}

}  // namespace q::scenes
