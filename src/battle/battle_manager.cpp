#include "battle/battle_manager.hpp"

#include <algorithm>

#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"

namespace q {

BattleManager* BattleManager::instance = nullptr;

void BattleManager::Awake() {
  instance = this;
}

void BattleManager::OnDisable() {
  // Its routines end with it.
  pendingRespawns_.clear();
  releasingBody_ = false;
  SyncHold();
}

void BattleManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void BattleManager::SetRevivePlace(Ref<GameObject> place, Ref<GameObject> cameraMax,
                                   Ref<GameObject> cameraMin) {
  revivePlace = std::move(place);
  reviveCameraMaxPostion = std::move(cameraMax);
  reviveCameraMinPostion = std::move(cameraMin);
}

bool BattleManager::BattleRunning() const {
  return changeBodyType || releasingBody_ || (BattleUI && BattleUI->activeSelf());
}

void BattleManager::SyncHold() {
  const bool running = BattleRunning();
  if (running == holding_) return;
  holding_ = running;
  holdPlayer(running);
}

void BattleManager::Update() {
  if (endBattleUI && endBattleUI->activeSelf() && closeOrNot) {
    closeOrNot = false;
    // A close still pending from an earlier window must not cut this one short.
    StopRoutine(closeCall_);
    closeCall_ = Invoke([this] { CloseEndBattleUI(); }, kEndWindowSeconds);
  }
  if (reloadOrNot) {
    reloadOrNot = false;
    for (std::size_t i = 0; i < monsterList.size(); ++i) {
      GameObject* monster = monsterList[i].get();
      if (!monster) continue;
      if (monster->activeSelf()) {
        Log::Info("目标怪：" + monster->name + "不用刷新");
      } else if (!RespawnPending(*monster)) {
        // One respawn per monster: a second one would show it again later, perhaps in the
        // middle of a battle against it.
        pendingRespawns_.emplace_back(monster);
        StartRoutine(ReloadMonster(static_cast<int>(i)));
        Log::Info("开始执行ReloadMonster协程，目标怪为：" + monster->name);
      } else {
        Log::Info("目标怪：" + monster->name + "已在等待刷新");
      }
    }
  }
  if (changeBodyType && !(BattleUI && BattleUI->activeSelf())) {
    changeBodyType = false;
    releasingBody_ = true;
    StartRoutine(ChangeBodyType());
  }
  SyncHold();
}

bool BattleManager::RespawnPending(const GameObject& monster) const {
  return std::any_of(pendingRespawns_.begin(), pendingRespawns_.end(),
                     [&](const Ref<GameObject>& m) { return m.get() == &monster; });
}

Routine BattleManager::ReloadMonster(int whichMonster) {
  co_await Wait(reloadTime);
  if (whichMonster < 0 || static_cast<std::size_t>(whichMonster) >= monsterList.size()) co_return;
  Ref<GameObject> monster = monsterList[static_cast<std::size_t>(whichMonster)];
  std::erase_if(pendingRespawns_, [&](const Ref<GameObject>& m) { return m == monster || !m; });
  if (!monster) co_return;
  // The monster being fought stays off the map; the battle's end brings it back or lets a new
  // respawn check do so.
  if (monster == curMonster && BattleRunning()) co_return;
  monster->SetActive(true);
  Log::Info("已reload" + monster->name);
}

void BattleManager::CloseEndBattleUI() {
  if (endBattleUI) endBattleUI->SetActive(false);
}

Routine BattleManager::ChangeBodyType() {
  co_await NextFrame{};
  releasingBody_ = false;
  SyncHold();
  if (!curPlayer) co_return;
  if (auto* body = curPlayer->GetComponent<Rigidbody2D>()) body->bodyType = BodyType::Dynamic;
}

}  // namespace q
