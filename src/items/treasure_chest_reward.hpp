#pragma once
// Treasure chests: the chest templates the daily reward hands out, the list of what a chest can
// give, and the opening of the chest selected in the bag. One opening draws one entry of the
// reward list (each equally likely), puts it into the bag or the stone slots, takes one chest
// off the stack and reports the gain; with no room for it the chest stays unopened.
//
// For the daily reward: `chest` is the list to draw the day's chest from (each a chest
// template, named after the chest); a stack in the bag is one TreasureChest whose chestHeld
// counts the chests.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "items/item_clicks.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class Text;

class TreasureChestReward : public Component, public items::ChestItemClicks {
 public:
  Q_CLONEABLE(TreasureChestReward)

  static TreasureChestReward* instance;

  std::vector<Ref<GameObject>> chest;   // the chest templates
  std::vector<Ref<GameObject>> reward;  // equipment and stone templates a chest gives
  Ref<Text> gotRewardsText;             // the notice in the bag window; shows with its text
  int chestID = 0;                      // bag slot of the chest clicked

  FeedWriter feed{"TreasureChestReward: the system feed"};  // connected by the scene

  void Awake() override;
  void OnDestroy() override;

  // Opens one chest of the stack in bag slot chestID (the bag's use button after a chest click).
  void OpenTreasureChest() override;

  // ChestItemClicks
  void SelectChest(int bagSlot) override { chestID = bagSlot; }
  void HideRewardsText() override;

 private:
  void NoRoom();  // the bag is full: the feed says so
};

}  // namespace q
