#pragma once
// The activity keeper's daily reward: once a calendar day one treasure chest, drawn from the
// chest templates, goes into the bag (onto a stack of its kind, else into the first empty
// slot). A full bag leaves the day's reward for later.
#include <vector>

#include "engine/core/component.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class DialogSystem;
class GameSLManager;
class InventoryManager;

class DailyRewards : public Component {
 public:
  static DailyRewards* instance;

  std::vector<Ref<GameObject>> chest;  // the chest templates the reward is drawn from
  // Handed in by the scene: the system feed, the save that keeps the day, the bag.
  FeedWriter feed{"DailyRewards: the system feed"};
  Part<GameSLManager> save{"DailyRewards: the save"};
  Part<InventoryManager> bag{"DailyRewards: the bag"};

  // Registers, and offers the daily-reward button of the dialogue window.
  void Awake() override;
  void OnDestroy() override;

  // The daily-reward button: the day's chest, or why there is none.
  void DailyRewardsBtnClicked(DialogSystem& window);

  int randomNum() const { return randomNum_; }  // the chest drawn last

 private:
  int randomNum_ = 0;
};

}  // namespace q
