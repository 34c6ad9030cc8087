#pragma once
// The encounter: on the monster's object, with its MonsterStats and a 2D trigger. When the local
// player walks into the trigger, the monster and the player are copied into BattleManager's
// snapshot, the player's body is made static, the battle window opens and the monster leaves
// the map. A player still in its arrival grace (battle/arrival_grace.hpp) is let be.
#include "engine/core/component.hpp"

namespace q {

class IntoBattle : public Component {
 public:
  Q_CLONEABLE(IntoBattle)

  Ref<GameObject> BattleUI;  // the battle window to show

  void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace q
