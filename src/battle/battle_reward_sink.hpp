#pragma once
// Where the spoils of a won battle go: the copper into the bag's money and the drop onto the
// map as a pickup. The battle knows neither the bag nor the pickups; the scene connects both.
#include <functional>

#include "engine/core/game_object.hpp"

namespace q {

struct BattleRewardSink {
  std::function<void(int copper)> addCopper;
  // A pickup of the catalogue item `itemId` at the world position `where`, as a child of
  // `parent` (the parent of the monster's object; may be null), named as the item.
  std::function<void(int itemId, Vec3 where, GameObject* parent)> dropItem;
};

}  // namespace q
