/*
 * Holds until the time is up or a frame finds the player more than kWalkAway from the recorded
 * place; only Begin starts it again.
 */
#include "battle/arrival_grace.hpp"

#include "engine/core/engine.hpp"

namespace q {

void ArrivalGrace::Begin() {
  until_ = Time::time() + kSeconds;
  placedAt_.reset();
  walkedAway_ = false;
}

bool ArrivalGrace::Holds() const {
  return !walkedAway_ && Time::time() < until_;
}

void ArrivalGrace::LateUpdate() {
  if (walkedAway_ || Time::time() >= until_) return;
  const Vec3 at = transform().position();
  // The first frame only records the place; distances count from the next one.
  if (!placedAt_)
    placedAt_ = at;
  else if (Vec3::Distance(at, *placedAt_) > kWalkAway)
    walkedAway_ = true;
}

}  // namespace q
