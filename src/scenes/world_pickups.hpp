#pragma once
// Items lying in the world: the item's icon on the ground over a trigger that the local player
// walks into. The scene values' "pickups" list puts some on the maps' chest spots; monster
// drops are copies of templates made with MakePickup.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/engine.hpp"
#include "scenes/world_maps.hpp"

namespace q::scenes {

// A detached pickup of an equipment or stone template, named after the item; null for any
// other template (chests are never dropped in the world).
std::unique_ptr<GameObject> MakePickup(GameObject& itemTemplate);

// Entries {"map": key, "spot": chest spot name, "item": id} of `values["pickups"]`; a spot or
// id that does not exist is logged and skipped.
void PlacePickups(Engine& engine, const WorldMaps& maps, const std::vector<Ref<GameObject>>& items,
                  const nlohmann::json& values);

}  // namespace q::scenes
