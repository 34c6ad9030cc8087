#include "battle/monster_move.hpp"

#include "engine/services/random.hpp"

namespace q {

void MonsterMove::OnEnable() {
  Pace({});  // it stands through the pause, also when it was hidden mid-walk
  StartRoutine(MoveToPosition());
}

Routine MonsterMove::MoveToPosition() {
  for (;;) {
    co_await Wait(Random::Range(0.2f, 1.0f));
    co_await Leg(position1);
    co_await Leg(position2);
    co_await Leg(originalPosition);
  }
}

// Steps toward the marker, read afresh every frame, then stops there for 3 s. The step is per
// frame, not scaled by the frame time.
Routine MonsterMove::Leg(Ref<GameObject> marker) {
  while (monster && marker) {
    Vec3 at = monster->transform().position();
    Vec3 to = marker->transform().position();
    if (Vec3::Distance(at, to) <= kArrived) break;
    Vec3 next = Vec3::MoveTowards(at, to, speed);
    monster->transform().SetPosition(next);
    Pace(next - at);
    co_await NextFrame{};
  }
  Pace({});
  co_await Wait(kStopSeconds);
}

void MonsterMove::Pace(Vec3 step) {
  Animator* a = animator.get();
  if (!a) return;
  if (step.x != 0 || step.y != 0) {
    a->SetFloat("Horizontal", step.x);
    a->SetFloat("Vertical", step.y);
  }
  a->SetFloat("Magnitude", step.x != 0 || step.y != 0 ? 1.f : 0.f);
}

}  // namespace q
