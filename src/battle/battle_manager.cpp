#include "battle/battle_manager.hpp"

namespace q {

BattleManager* BattleManager::instance = nullptr;

void BattleManager::Awake() {
  instance = this;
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

}  // namespace q
