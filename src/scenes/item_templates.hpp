#pragma once
// The item templates of the catalogue: for each entry an item object (the icon, the button the
// player presses, the item component and, for stacks, the count) kept out of the scene.
// Engine::Instantiate makes the items the bag, shop, drops, chests, loader and trade place.
#include <memory>
#include <vector>

#include "engine/core/game_object.hpp"
#include "items/item_catalogue.hpp"

namespace q::scenes {

class TemplateStore;

// One template of an entry (null for an entry the content check refused), named after the
// item; its component's saveID is `id` (chests keep theirs unset).
std::unique_ptr<GameObject> MakeItemTemplate(const items::CatalogueEntry& entry, int id);

// Every template in catalogue order, so that index = saveID; an empty handle stands where an
// entry was refused. The store keeps the templates alive.
std::vector<Ref<GameObject>> BuildItemTemplates(TemplateStore& store,
                                                const items::ItemCatalogue& catalogue);

}  // namespace q::scenes
