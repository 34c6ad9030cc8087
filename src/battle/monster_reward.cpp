/*
 * Picks one entry of the battle's drop list at random, keeps a copy for dropped(), and passes its
 * id with a landing spot to the sink.
 */
#include "battle/monster_reward.hpp"

#include "battle/battle_manager.hpp"
#include "engine/services/log.hpp"
#include "engine/services/random.hpp"

namespace q {

MonsterReward* MonsterReward::instance = nullptr;

void MonsterReward::Awake() {
  instance = this;
}

void MonsterReward::OnDestroy() {
  // A later instance may have taken over the pointer, which must then survive this one.
  if (instance == this) instance = nullptr;
}

void MonsterReward::Reward() {
  // Cleared before the checks, so no early return leaves an earlier battle's drop.
  dropped_.reset();
  BattleManager* battle = BattleManager::instance;
  if (!battle) return;
  const auto& list = battle->monsterReward;
  if (list.empty()) {
    Log::Warning("怪物" + battle->monsterName + "的掉落列表是空的，没有掉落物品。");
    return;
  }
  randomNum = Random::Range(0, static_cast<int>(list.size()));
  const MonsterDrop& drop = list[static_cast<std::size_t>(randomNum)];
  Log::Info("random数是：" + std::to_string(randomNum));
  Log::Info("掉落的装备是：" + drop.name);
  GameObject* place = battle->monsterPosition.get();
  if (!place) {
    Log::Warning("the met monster is gone; the drop " + drop.name + " has nowhere to land");
    return;
  }
  // Kept even if no sink is connected.
  dropped_ = drop;
  if (!sink.dropItem) {
    Log::Warning("no pickup maker is connected; the drop " + drop.name + " is not placed");
    return;
  }
  sink.dropItem(drop.itemId, place->transform().position() + kDropOffset, place->parent());
}

}  // namespace q
