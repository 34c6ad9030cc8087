/*
 * Moves a round through its stretches and takes a snapshot of resource use at each border. The
 * caller keeps calling advance, which makes each transition once and may make several in one call,
 * for instance when there is no chat to join. An unset time point marks a border not reached yet.
 */
#include "round_phases.hpp"

#include <unistd.h>

#include <algorithm>

namespace quendrith::load {
namespace {

Clock::duration span(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

RoundPhases::RoundPhases(const Config& config, RoundServers& servers, RoundPlayers& players)
    : config_(config), servers_(servers), players_(players) {
  // The clock is read before the first snapshot. `players` must be fully built by now, since usage
  // reads its report count.
  start = Clock::now();
  at_start = usage();
}

Usage RoundPhases::usage() {
  Usage u;
  // Threads are read only when asked for: a few thousand files a sample.
  u.game = config_.profile ? sample_process(servers_.game().pid())
                           : ProcessSample{testkit::figures_of(servers_.game().pid()), {}};
  if (auto* chat = servers_.chat()) {
    u.chat = chat->figures();
    u.chat_nodes = chat->node_figures();
  }
  u.tool = testkit::figures_of(getpid());
  u.reports = players_.reports_sent;
  u.udp_drops = udp_receive_drops();
  return u;
}

bool RoundPhases::advance(Clock::time_point now, int settled, int signed_in) {
  if (settled == players_.count() && signing_in()) {
    signed_in_at = now;
    at_sign_in = usage();
  }
  const ChatCrowd* crowd = players_.crowd ? &*players_.crowd : nullptr;
  // Failed joins count as settled, and the time limit ends the wait for players who neither join
  // nor fail.
  if (!signing_in() && ready_at == Clock::time_point{} &&
      (!crowd || crowd->joined() + crowd->failed() >= signed_in ||
       now - signed_in_at > span(config_.chat_join_limit_s))) {
    ready_at = now;
    at_ready = usage();
    measure_from = now + span(config_.warm_up_s);
    measure_to = measure_from + span(config_.measure_s);
    // Positions sent in the last moments of the round may still be on their way at its end.
    timed_to = measure_to - span(std::min(0.5, config_.measure_s / 2));
    chat_timed_to = measure_to - span(std::min(1.0, config_.measure_s / 2));
  }
  if (ready_at != Clock::time_point{} && !measuring_ && now >= measure_from) {
    measuring_ = true;
    players_.listener.set_measuring(true, nanoseconds(measure_from));
    players_.listener.time_sends(nanoseconds(measure_from), nanoseconds(timed_to));
    if (players_.crowd) {
      players_.crowd->time_sends(nanoseconds(measure_from), nanoseconds(chat_timed_to));
    }
    players_.trades.measuring = true;
    players_.uploads.measuring = true;
    at_measure = usage();
  }
  if (!measuring_ || now < measure_to) return false;
  players_.trades.measuring = false;
  players_.uploads.measuring = false;
  // Read afresh rather than taken from `now`, so the measured length includes any delay before
  // this point. The listener goes on counting until the last snapshot is taken.
  ended_at = Clock::now();
  at_end = usage();
  players_.listener.set_measuring(false);
  return true;
}

}  // namespace quendrith::load
