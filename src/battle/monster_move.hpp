#pragma once
// Walks a monster along its route of three markers, pausing at each. It sits on the monster's
// own object, so a monster hidden for a battle stands still where it was met.
#include "engine/core/component.hpp"
#include "engine/render/animator.hpp"

namespace q {

class MonsterMove : public Component {
 public:
  Q_CLONEABLE(MonsterMove)

  static constexpr double kStopSeconds = 3;
  static constexpr float kArrived = 0.1f;  // closer than this counts as being at the marker

  Ref<GameObject> monster;           // the object that is moved
  Ref<GameObject> originalPosition;  // home: the route's last stop
  Ref<GameObject> position1;
  Ref<GameObject> position2;
  float speed = 0.02f;     // the largest step per frame, in world units
  Ref<Animator> animator;  // gets the facing and the pace (optional)

  void OnEnable() override;

  // The endless patrol: a pause of 0.2 to 1 s, then the three legs with a stop after each.
  Routine MoveToPosition();

 private:
  Routine Leg(Ref<GameObject> marker);
  void Pace(Vec3 step);
};

}  // namespace q
