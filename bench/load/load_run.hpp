// One round of the load tool: fresh servers, N simulated players signing in and then walking by
// the relay, trading and chatting, and the figures of the round.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "server_profile.hpp"

namespace quendrith::load {

struct Config {
  std::string server;                    // the quendrith-server binary
  std::vector<std::string> server_args;  // passed on to it
  std::string world;                     // the world file the walks are placed by
  double arrival_rate = 0;  // players starting their sign-in per second; 0: all at once
  double warm_up_s = 2;     // playing before the round is measured
  double measure_s = 10;
  int probes = 100;  // players that read every record they receive
  int receiver_threads = 4;
  double sign_in_limit_s = 1800;   // players not signed in by then count as failed
  double chat_join_limit_s = 120;  // after the last sign-in; players not in the chat by then fail
  int clients_per_address = 10;    // players per loopback source address; 0: all from 127.0.0.1
  bool profile = false;            // the server's CPU by thread, signing in and measured

  // A round holds when the relay delivers at least `min_coverage` of the positions owed at
  // every report and its 99th percentile is at most `max_delay_p99_ms`.
  double min_coverage = 0.95;
  double max_delay_p99_ms = 250;

  // What the signed-in players do.
  bool walk = true;
  bool trade = false;
  bool chat = false;
  double trade_pause_s = 1;        // after a commit, before the pair's next request
  std::string item_catalogue;      // the ids the players offer are taken from it
  std::string scene_values;        // the bag's size for the uploaded records
  bool upload = false;             // also on with trade: a trade needs the stored records
  double upload_interval_s = 120;  // between one player's uploads, as the auto-save
  double chat_interval_s = 60;     // between one player's chat messages
  int chat_threads = 2;
  std::string prosody_start;  // scripts/prosody-start
  // Or an ejabberd cluster of `chat_nodes` nodes started by `cluster_start` and stopped by
  // `cluster_stop`, the players connecting to its balancer, or with `chat_direct` each to a node
  // of its own in turn.
  bool ejabberd = false;
  int chat_nodes = 2;
  bool chat_direct = false;
  std::string cluster_start, cluster_stop;
  std::vector<std::string> chat_server_args;  // more arguments for its start script
  std::string chat_dir;  // when set, the chat server's folders are kept there, one a round
};

struct Spread {
  double median = 0;
  double p99 = 0;
};

struct RoundResult {
  int players = 0;
  std::string variant;  // server arguments this round had beyond the others
  int signed_in = 0;
  std::string first_failure;
  int lost = 0;  // signed in, then failed (their game link closed)
  std::string first_loss;
  double sign_in_wall_s = 0;  // first connect to the last player signed in
  Spread register_s, login_s, nickname_s, total_s;

  double reports_per_s = 0;  // sent by all players while measured
  double bytes_per_client_s = 0;
  double datagrams_per_client_s = 0;
  Spread delay_ms;
  unsigned long long delay_samples = 0;
  // Records the probes received per record owed: of the players near them, one at every report;
  // of the others on their maps, one a second.
  double coverage = 0;
  double far_coverage = 0;
  double longest_silence_s = 0;  // a player of a probe's map that the probe did not hear from
  unsigned long long unplaced = 0;
  unsigned long long udp_drops = 0;  // by full receive buffers on this machine while measured

  double server_sign_in_cores = 0;
  double server_playing_cores = 0;  // while measured
  double server_user_cores = 0;     // of those, in its own code
  double server_system_cores = 0;   // in the kernel
  CpuSplit server_sign_in_split;    // with --profile
  CpuSplit server_measured_split;
  double server_rss_mib = 0;
  double server_peak_mib = 0;
  int server_threads = 0;
  double tool_playing_cores = 0;
  int source_addresses = 1;

  int trading_pairs = 0;
  double trade_sessions_per_s = 0;  // committed while measured
  Spread trade_s;                   // request to commit
  long long trade_sessions = 0;     // all committed in the round
  long long trade_stalled = 0;
  long long trade_cancelled = 0;

  double uploads_per_player_min = 0;  // while measured
  double upload_bytes_per_player_min = 0;
  long long uploads_stored = 0;  // answers, the whole round
  long long uploads_refused = 0;
  long long offers_dropped = 0;

  int chat_joined = 0;
  int chat_failed = 0;  // no chat login, or the connection failed
  std::string chat_first_failure;
  Spread chat_join_s;  // chat login asked to the last room joined
  double chat_messages_per_s = 0;
  Spread chat_delay_ms;  // publish to arrival at each other player
  unsigned long long chat_deliveries = 0;
  double chat_coverage = 0;  // deliveries per delivery owed
  unsigned long long chat_refused = 0;
  unsigned long long chat_unplaced = 0;
  double chat_server_join_cores = 0;  // while the players log in and join
  double chat_server_cores = 0;       // while measured
  double chat_server_user_cores = 0;  // of those, in its own code; the rest in the kernel
  struct NodeCores {
    double cores = 0;  // while measured
    double user = 0;
  };
  std::vector<NodeCores> chat_node_cores;  // each node's of a cluster
  double chat_server_rss_mib = 0;
  double chat_server_peak_mib = 0;

  bool holds = false;
  std::string limit;  // why it does not hold
};

// Throws std::runtime_error when a server cannot be started or stops during the round, or when
// `interrupted` turns true (the servers are stopped and the round's files removed first).
RoundResult run_round(const Config& config, int players, const std::atomic<bool>& interrupted);

}  // namespace quendrith::load
