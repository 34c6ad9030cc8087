/*
 * Works out how many position records the relay owes the probes, as the figure to hold the
 * received ones against. WalkClock turns times into steps of a player's walk, counting from its
 * first report in the DelayBook, and looks up where sender and probe stood at that moment.
 * Interest sorts the distance between them into near, far or too close to the edge to tell.
 * owed_positions adds this up over each probe and the other walking players of its map.
 */
#include "owed.hpp"

#include <cmath>
#include <cstdlib>

namespace quendrith::load {
namespace {

// 100 ms, the spacing of the players' ten reports a second.
constexpr std::int64_t kReportNs = 100'000'000;
// A report of each player: the relay may judge by a probe's position a report older than the
// tool's, and the tool's clock may put a report into the next step.
constexpr long long kBand = 2 * LoopWalk::kStep;

// Rounds down where plain division rounds towards zero, so a time 1 ns before the first report
// gives step -1 and not 0. b must be positive.
long long floor_div(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

Interest::Interest(double near_x, double near_y)
    : near_x_(std::llround(near_x * 100)),
      near_y_(std::llround(near_y * 100)),
      whole_map_(near_x <= 0 || near_y <= 0) {}

Interest::Owed Interest::owed(long long dx, long long dy) const {
  if (whole_map_) return Owed::every_report;
  dx = std::llabs(dx), dy = std::llabs(dy);
  // Near needs both axes inside the rectangle, far only one of them outside.
  if (dx <= near_x_ - kBand && dy <= near_y_ - kBand) return Owed::every_report;
  if (dx > near_x_ + kBand || dy > near_y_ + kBand) return Owed::once_a_second;
  return Owed::either;
}

long long WalkClock::step_at(int player, std::int64_t ns) const {
  const std::int64_t first = book_.first_sent(player);
  if (first == 0) return -1;
  // 250 ms after the first report gives step 2.
  return floor_div(ns - first, kReportNs);
}

std::int64_t WalkClock::reported_at(int player, long long step) const {
  return book_.first_sent(player) + step * kReportNs;
}

long long WalkClock::step_sent(int player, std::int64_t sent_ns) const {
  const std::int64_t first = book_.first_sent(player);
  // Rounds to the nearest step, as reports go out a little early or late: 296 ms is step 3.
  return static_cast<long long>(std::llround(static_cast<double>(sent_ns - first) / kReportNs));
}

Interest::Owed WalkClock::owed(const Interest& interest, int sender, long long step,
                               int probe) const {
  const long long probe_step = step_at(probe, reported_at(sender, step));
  // The probe had not reported yet, so the relay had no position to judge by.
  if (probe_step < 0) return Interest::Owed::either;
  long long sx = 0, sy = 0, px = 0, py = 0;
  walks_[static_cast<std::size_t>(sender)].at(step, sx, sy);
  walks_[static_cast<std::size_t>(probe)].at(probe_step, px, py);
  return interest.owed(sx - px, sy - py);
}

OwedPositions owed_positions(const WalkClock& clock, const Interest& interest,
                             const std::vector<int>& probes,
                             const std::vector<std::vector<int>>& senders_by_map,
                             const std::vector<std::size_t>& map_of_player, std::int64_t from_ns,
                             std::int64_t to_ns) {
  OwedPositions owed;
  for (const int probe : probes) {
    if (!clock.walking(probe)) continue;
    for (const int sender : senders_by_map[map_of_player[static_cast<std::size_t>(probe)]]) {
      if (sender == probe || !clock.walking(sender)) continue;
      // The first step at or after from_ns. With from_ns 200 ms after the sender's first report
      // this is step 2, at 250 ms step 3.
      const long long first = clock.step_at(sender, from_ns - 1) + 1;
      for (long long step = std::max(0LL, first); clock.reported_at(sender, step) < to_ns; ++step) {
        switch (clock.owed(interest, sender, step, probe)) {
          case Interest::Owed::every_report:
            owed.every_report += 1;
            break;
          case Interest::Owed::once_a_second:
            // One record is owed for ten reports, so each adds a tenth.
            owed.once_a_second += 0.1;
            break;
          case Interest::Owed::either:
            break;
        }
      }
    }
  }
  return owed;
}

}  // namespace quendrith::load
