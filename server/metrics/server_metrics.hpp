// What the metrics endpoint shows of this server: the game server's counts (read on its I/O
// thread), the relay's (on its own), the account queue's and the process's.
#pragma once

#include <asio/io_context.hpp>

#include <string>
#include <utility>
#include <vector>

#include "game_server.hpp"
#include "metrics/metrics_server.hpp"
#include "metrics/process_stats.hpp"
#include "relay.hpp"

namespace quendrith::server {

class ChatOperator;

struct MetricsSources {
  asio::io_context& game_io;
  GameServer& game;
  const Relay& relay;
  std::vector<std::string> map_names;  // of the relay's world layout, in its order
  const ChatOperator* chat = nullptr;
};

struct RelaySnapshot {
  std::uint64_t received = 0, refused = 0, sent = 0, bytes_sent = 0, send_failures = 0;
  std::vector<std::size_t> players_by_map;  // the last entry: on no map
};

std::string render_metrics(const GameServer::Stats& game, const GameServer::QueueStats& queue,
                           const RelaySnapshot& relay, const std::vector<std::string>& map_names,
                           bool chat_configured, bool chat_ready, const ProcessStats& process);

// Gathers the game server's counts on its thread; the rest is read as the text is made.
MetricsServer::Gather gather_metrics(MetricsSources sources);
// Alive once both loops have run a turn.
MetricsServer::Probe probe_loops(asio::io_context& game_io, asio::io_context& relay_io);

}  // namespace quendrith::server
