#pragma once
// The drop of a won battle: one item drawn from the met monster's drop list, placed beside the
// place where the monster was met.
#include <optional>

#include "battle/battle_reward_sink.hpp"
#include "battle/monster_stats.hpp"
#include "engine/core/component.hpp"

namespace q {

class MonsterReward : public Component {
 public:
  Q_CLONEABLE(MonsterReward)

  static MonsterReward* instance;
  // Where the drop lands, from the monster's position.
  static constexpr Vec3 kDropOffset{0, 2, 0};

  int randomNum = 0;  // index into the drop list of the last drop
  BattleRewardSink sink;

  void Awake() override;
  void OnDestroy() override;

  // Draws the drop from the battle's snapshot and hands it to the sink; remembers it for the
  // end window. An empty drop list drops nothing (with a warning).
  void Reward();
  // The last drop, or nothing when the last won battle dropped nothing.
  const std::optional<MonsterDrop>& dropped() const { return dropped_; }

 private:
  std::optional<MonsterDrop> dropped_;
};

}  // namespace q
