#pragma once
// Items lying in the world: the item's icon on the ground over a trigger that the local player
// walks into. The scene values' "pickups" list puts some on the maps' chest spots; monster
// drops are copies of templates made with MakePickup.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/engine.hpp"
#include "items/templates_by_id.hpp"
#include "scenes/world_maps.hpp"
#include "world/feed/system_feed.hpp"

namespace q::scenes {

// A detached pickup of an equipment or stone template, named after the item, writing its feed
// lines through `feed` (connected later when null); null for any other template (chests are
// never dropped in the world).
std::unique_ptr<GameObject> MakePickup(GameObject& itemTemplate, FeedWriter::Function feed);

// Entries {"map": key, "spot": chest spot name, "item": id} of `values["pickups"]`, as items of
// `templates`; a spot or id that does not exist is logged and skipped. Gives the pickups placed;
// their feed is connected with the others (ConnectFeed).
std::vector<Ref<GameObject>> PlacePickups(Engine& engine, const WorldMaps& maps,
                                          const items::TemplateList& templates,
                                          const nlohmann::json& values);

}  // namespace q::scenes
