// The stretches of a round, one after the other: signing in (until every player has signed in
// or failed), joining the chat rooms (with chat), warming up, and measuring; and what the
// servers and the tool had used when each began.
#pragma once

#include "load_run.hpp"
#include "round_players.hpp"
#include "round_servers.hpp"
#include "server_profile.hpp"

namespace quendrith::load {

struct Usage {
  ProcessSample game;
  testkit::ProcessFigures chat;
  std::vector<testkit::ProcessFigures> chat_nodes;
  testkit::ProcessFigures tool;
  long long reports = 0;
  unsigned long long udp_drops = 0;
};

class RoundPhases {
 public:
  RoundPhases(const Config& config, RoundServers& servers, RoundPlayers& players);

  // Moves on to the next stretch when its time has come; `settled` players have signed in or
  // failed so far, `signed_in` of them signed in. True once the measuring is over.
  bool advance(Clock::time_point now, int settled, int signed_in);
  bool signing_in() const { return signed_in_at == Clock::time_point{}; }

  Clock::time_point start{}, signed_in_at{}, ready_at{}, measure_from{}, measure_to{}, ended_at{};
  Clock::time_point timed_to{};  // positions sent from then on may still be on their way
  Clock::time_point chat_timed_to{};
  Usage at_start, at_sign_in, at_ready, at_measure, at_end;

 private:
  Usage usage();

  const Config& config_;
  RoundServers& servers_;
  RoundPlayers& players_;
  bool measuring_ = false;
};

}  // namespace quendrith::load
