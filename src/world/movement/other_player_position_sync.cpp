/*
 * Moves the avatar toward its reported position every frame, with a periodic snap that removes any
 * distance left.
 */
#include "world/movement/other_player_position_sync.hpp"

#include "engine/core/engine.hpp"
#include "world/movement/movement_math.hpp"

namespace q {

void OtherPlayerPositionSync::Start() {
  StartRoutine(PositionSync());
}

void OtherPlayerPositionSync::Update() {
  Transform& t = transform();
  Vec3 now =
      Vec3::MoveTowards(t.position(), position, static_cast<float>(speed) * Time::deltaTime());
  t.SetPosition(now);
  // Holds the distance left, not the step made, so Magnitude reaches 0 on arrival.
  movement = position - now;
  if (!(walking::NearlyZero(movement.x) && walking::NearlyZero(movement.y)))
    lookDirection = Vec2{movement.x, movement.y}.Normalized();
  if (animator) {
    animator->SetFloat("Horizontal", lookDirection.x);
    animator->SetFloat("Vertical", lookDirection.y);
    animator->SetFloat("Magnitude", movement.Magnitude());
  }
}

Routine OtherPlayerPositionSync::PositionSync() {
  for (;;) {
    // Snapping before the wait puts a new avatar on its target without a walk there.
    transform().SetPosition(position);
    co_await Wait(kSnapInterval);
  }
}

}  // namespace q
