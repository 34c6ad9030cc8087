#pragma once
// The NPC services beyond talking: the dungeon keeper's dungeon with its entry and exit, and the
// activity keeper's daily chest.
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "scenes/world_maps.hpp"
#include "scenes/world_parts.hpp"

namespace q::scenes {

// The managers, before the HUD is built: EnterDungeon with the dungeon map's entry point,
// revive place and camera bounds; DailyRewards with the chests of the scene value
// "dailyChests" (catalogue ids of the templates of `parts`). Both go into `parts`.
void BuildNpcServices(Engine& engine, const WorldMaps& maps, WorldParts& parts,
                      const nlohmann::json& values);

// After the HUD: the dungeon's exit trigger (the rectangle "dungeon_exit" of its map) with its
// LeaveDungeon, bound to the confirmation window's leave button.
void WireDungeonExit(Engine& engine, const WorldMaps& maps, const WorldParts& parts);

}  // namespace q::scenes
