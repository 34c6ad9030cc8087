#pragma once
// Items lying in the world: the item's icon on the ground over a trigger that the local player
// walks into. The scene values' "pickups" list puts some on the maps' chest spots; monster
// drops are copies of templates made with MakePickup.
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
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
// `templates`, each but those in `taken` (their places, "map/spot"); a spot or id that does not
// exist is logged and skipped. Gives the pickups placed, their places in `placeID`; their feed
// and what taking one does are connected with the others (ConnectFeed, ConnectPickups).
std::vector<Ref<GameObject>> PlacePickups(Engine& engine, const WorldMaps& maps,
                                          const items::TemplateList& templates,
                                          const nlohmann::json& values,
                                          const std::set<std::string>& taken = {});

// The map's pickups are given once per character: the places of those an account's character
// has taken are kept in the preferences, so that the save file gains no key.
std::set<std::string> TakenPickups(std::string_view account);
void RememberTakenPickup(std::string_view account, std::string_view place);

}  // namespace q::scenes
