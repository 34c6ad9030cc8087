// The simulated players' walks: each goes round a rectangle inside one map, half a unit a report
// (5 units a second at 10 reports a second, the client's walking speed), so the step a relayed
// position belongs to can be told from the position alone.
#pragma once

#include <optional>
#include <vector>

#include "world_layout.hpp"

namespace quendrith::load {

class LoopWalk {
 public:
  static constexpr long long kStep = 50;  // hundredths of a unit per report

  // The rectangle's lower-left corner and its sides, in hundredths, sides multiples of kStep.
  LoopWalk(long long left, long long bottom, long long width, long long height);

  int steps() const { return static_cast<int>(2 * (width_ + height_) / kStep); }
  // Where step `step` (any count; it wraps round) stands, in hundredths.
  void at(long long step, long long& x, long long& y) const;
  // The step, from 0 to steps() - 1, that stands at (x, y); nullopt off the loop.
  std::optional<int> step_of(long long x, long long y) const;

 private:
  long long left_, bottom_, width_, height_;
};

// Player `player`'s walk: on map `player` modulo the number of maps, at a place inside the
// map's border that `player` picks.
LoopWalk walk_for(int player, const std::vector<server::WorldMap>& maps);
// The map `walk_for` puts the player on.
std::size_t map_of(int player, const std::vector<server::WorldMap>& maps);

}  // namespace quendrith::load
