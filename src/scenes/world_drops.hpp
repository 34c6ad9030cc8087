#pragma once
// The spoils of a won battle in the world: the copper into the bag, and the drop as a pickup
// beside the monster's place, on a spot the player can walk onto.
#include <optional>
#include <vector>

#include "engine/core/engine.hpp"
#include "scenes/world_parts.hpp"

namespace q::scenes {

// Connects `reward`'s sink to the bag of `parts` and to pickups made from its templates, which
// write to its feed.
void ConnectBattleRewards(MonsterReward& reward, const WorldParts& parts);

// Where the detached `pickup` may lie near `monsterPlace`: `wanted` when its trigger touches no
// solid of the scene (a collider that is no trigger, on an object without a body) and not
// `keepClear` (the player's figure with its labels, which would hide it), else the first free
// of a few spots around the monster's place, else the monster's place itself, where the player
// has just met the monster.
Vec3 DropSpot(const Engine& engine, GameObject& pickup, Vec3 wanted, Vec3 monsterPlace,
              std::optional<Rect> keepClear = std::nullopt);

// What a figure standing at `feet` covers of the map, its name and title above it included.
Rect FigureArea(Vec3 feet);

}  // namespace q::scenes
