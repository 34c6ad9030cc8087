// The chest's "got" notice in the bag window: at the bag's top left, beside its heading, where
// neither the slots nor the description panel lie. It stays until the bag is closed.
#include "items/inventory_manager.hpp"
#include "items/treasure_chest_reward.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

void BuildChestRewardText(TreasureChestReward& chests, InventoryManager& bag) {
  GameObject* window = bag.bagUI.get();
  if (!window) return;
  Text& got = PromptBar(*window, "GotRewards", Place::At({0, 1}, {50, -36}, {360, 64}), "");
  got.fontSize = 30;
  got.gameObject().SetActive(false);
  chests.gotRewardsText = &got;
}

}  // namespace q::scenes::world
