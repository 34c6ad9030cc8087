/*
 * Creates the local player from its template, at a default Vec3 when `birthPoint` is missing.
 */
#include "world/anchor/player_anchor.hpp"

#include "engine/core/engine.hpp"

namespace q {

bool PlayerAnchor::MakePlayer() {
  if (!playerPrefab) return false;
  const Vec3 at = birthPoint ? birthPoint->transform().position() : Vec3{};
  player = Engine::Current().Instantiate(*playerPrefab, at);
  return true;
}

}  // namespace q
