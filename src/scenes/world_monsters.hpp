#pragma once
// The monsters of the world: one on every route of the maps' 怪物 layers, of the kind the
// content data gives for that map and figure, walking its three markers.
#include <map>
#include <string>

#include "engine/core/engine.hpp"
#include "items/item_catalogue.hpp"
#include "scenes/world_maps.hpp"

namespace q {
class BattleManager;
}

namespace q::scenes {

// Makes the monsters under "Monsters" of each map's root, lists them in `battle`'s monsterList
// and points their encounters at `battle`'s battle window (built before). Their drops are ids of
// `items`, the catalogue the world's item templates were made from. A battle shows the picture
// `fields` names for the map (the scene value "battleFields"), else `defaultField`.
void BuildMonsters(Engine& engine, const WorldMaps& maps, BattleManager& battle,
                   const items::ItemCatalogue& items,
                   const std::map<std::string, std::string>& fields = {},
                   const std::string& defaultField = "battle/field.png");

}  // namespace q::scenes
