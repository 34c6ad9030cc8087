#pragma once
// The world scene's battle bookkeeping: the place a beaten player is sent back to.
#include "engine/core/component.hpp"

namespace q {

class BattleManager : public Component {
 public:
  Q_CLONEABLE(BattleManager)

  static BattleManager* instance;

  // Where a beaten player is put, with the camera bounds that go with it. Map exits reassign
  // all three together.
  Ref<GameObject> revivePlace;
  Ref<GameObject> reviveCameraMaxPostion;
  Ref<GameObject> reviveCameraMinPostion;

  void Awake() override;
  void OnDestroy() override;

  // Assigns the revive place and its camera bounds at once.
  void SetRevivePlace(Ref<GameObject> place, Ref<GameObject> cameraMax, Ref<GameObject> cameraMin);
};

}  // namespace q
