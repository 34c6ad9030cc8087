// What the relay owes a probe of the others' positions: the players near it at every report,
// the rest of its map once a second. Near is the server's own rectangle; a band either side of
// its edge is left out of the figures, since the relay judges by positions up to a report older
// than the ones the tool compares.
#pragma once

#include <cstdint>
#include <vector>

#include "walk.hpp"
#include "walking.hpp"

namespace quendrith::load {

class Interest {
 public:
  // World units each way; 0 makes the whole map near.
  Interest(double near_x, double near_y);

  enum class Owed { every_report, once_a_second, either };
  // For a sender `dx`, `dy` hundredths of a unit from the probe.
  Owed owed(long long dx, long long dy) const;

 private:
  long long near_x_, near_y_;  // hundredths
  bool whole_map_;
};

// Where the players stood when: player p's step k was reported about k * 100 ms after its first
// report.
class WalkClock {
 public:
  WalkClock(const std::vector<LoopWalk>& walks, const DelayBook& book)
      : walks_(walks), book_(book) {}
  bool walking(int player) const { return book_.first_sent(player) != 0; }
  // The step of `player` reported last before `ns`; negative before its first.
  long long step_at(int player, std::int64_t ns) const;
  std::int64_t reported_at(int player, long long step) const;
  // The step of `player` whose report went out at about `sent_ns`.
  long long step_sent(int player, std::int64_t sent_ns) const;
  // How `sender`'s report of `step` was owed to `probe`.
  Interest::Owed owed(const Interest& interest, int sender, long long step, int probe) const;

 private:
  const std::vector<LoopWalk>& walks_;
  const DelayBook& book_;
};

struct OwedPositions {
  double every_report = 0;   // records owed of the senders near their probes
  double once_a_second = 0;  // records owed of the others on the probes' maps
};

// Over the reports sent in [from_ns, to_ns): `probes` and the `senders` on their maps.
OwedPositions owed_positions(const WalkClock& clock, const Interest& interest,
                             const std::vector<int>& probes,
                             const std::vector<std::vector<int>>& senders_by_map,
                             const std::vector<std::size_t>& map_of_player, std::int64_t from_ns,
                             std::int64_t to_ns);

}  // namespace quendrith::load
