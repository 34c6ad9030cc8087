#pragma once
// The shop, the enhancement and the chests: their managers, each on an object of its own that
// is always active (the shop's goods, the success notice's timer and the chest's notice must
// not end with a window), and their lists from the scene values, checked against the item
// templates when the world loads:
//
//   "shopGoods"           catalogue ids of equipment and stones, in the order the shop shows them
//   "chests"              catalogue ids of chests, which the daily reward hands out
//   "chestRewards"        catalogue ids of equipment and stones a chest gives, equally likely
//   "successRateEntries"  length of the enhancement rate table (at least "enhanceSlots")
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "scenes/world_parts.hpp"

namespace q::scenes {

struct ItemServiceLists {
  std::vector<Ref<GameObject>> shopGoods;
  std::vector<Ref<GameObject>> chests;
  std::vector<Ref<GameObject>> chestRewards;
  int successRateEntries = 0;
};

// The lists of `values` as templates of `templates` (index = catalogue id). An entry that is no
// item of the right kind is left out with an error; goods whose price is not whole gold stay
// (the shop charges the whole gold below it) with a warning; an empty chest or reward list is
// an error.
ItemServiceLists ReadItemServiceLists(const nlohmann::json& values,
                                      const std::vector<Ref<GameObject>>& templates,
                                      std::vector<std::string>& errors,
                                      std::vector<std::string>& warnings);

// Creates ShopManager, EnhanceManager and TreasureChestReward (into `parts`) with their lists
// from the templates of `parts`; the problems of the lists go to the log.
void BuildItemServices(Engine& engine, WorldParts& parts, const nlohmann::json& values);

}  // namespace q::scenes
