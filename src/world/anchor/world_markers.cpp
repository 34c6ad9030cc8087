/*
 * Tests a point against the rectangle between two corner markers, whose positions are read on each
 * call.
 */
#include "world/anchor/world_markers.hpp"

namespace q {

bool WorldMarkers::InDungeon(Vec3 at) const {
  if (!dungeonMinPosition || !dungeonMaxPosition) return false;
  const Vec3 lo = dungeonMinPosition->transform().position();
  const Vec3 hi = dungeonMaxPosition->transform().position();
  return at.x >= lo.x && at.x <= hi.x && at.y >= lo.y && at.y <= hi.y;
}

}  // namespace q
