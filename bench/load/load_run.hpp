// One round of the load tool: a fresh server, N simulated players signing in and then walking
// by the relay, and the figures of the round.
#pragma once

#include <string>
#include <vector>

namespace quendrith::load {

struct Config {
  std::string server;                    // the quendrith-server binary
  std::vector<std::string> server_args;  // passed on to it
  std::string world;                     // the world file the walks are placed by
  double arrival_rate = 0;  // players starting their sign-in per second; 0: all at once
  double warm_up_s = 2;     // walking before the relay is measured
  double measure_s = 10;
  int probes = 100;  // players that read every record they receive
  int receiver_threads = 4;
  double sign_in_limit_s = 1800;  // players not signed in by then count as failed
};

struct Spread {
  double median = 0;
  double p99 = 0;
};

struct RoundResult {
  int players = 0;
  int signed_in = 0;
  std::string first_failure;
  double sign_in_wall_s = 0;  // first connect to the last player signed in
  Spread register_s, login_s, nickname_s, total_s;

  double reports_per_s = 0;  // sent by all players while measured
  double bytes_per_client_s = 0;
  double datagrams_per_client_s = 0;
  Spread delay_ms;
  unsigned long long delay_samples = 0;
  double coverage = 0;  // records the probes received per record the walks could give them
  unsigned long long unplaced = 0;
  unsigned long long udp_drops = 0;  // by full receive buffers on this machine while measured

  double server_sign_in_cores = 0;
  double server_walking_cores = 0;
  double server_rss_mib = 0;
  double server_peak_mib = 0;
  int server_threads = 0;
  double tool_walking_cores = 0;

  bool holds = false;
  std::string limit;  // why it does not hold
};

// Throws std::runtime_error when the server cannot be started or stops during the round.
RoundResult run_round(const Config& config, int players);

}  // namespace quendrith::load
