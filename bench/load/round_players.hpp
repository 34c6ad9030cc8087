// The simulated players of one round and what they play with: their walks and relay sockets,
// the probes and the threads that listen for the relay, the trading pairs and the chat crowd.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <optional>
#include <vector>

#include "chat_crowd.hpp"
#include "load_run.hpp"
#include "relay_listener.hpp"
#include "round_servers.hpp"
#include "sim_player.hpp"
#include "trading.hpp"
#include "uploading.hpp"
#include "walk.hpp"
#include "walking.hpp"
#include "world_layout.hpp"

namespace quendrith::load {

// Each player's relay socket, on its own source address: the relay believes a report only from
// the address its player logged in from.
class UdpSockets {
 public:
  UdpSockets(int count, int per_address);
  ~UdpSockets();
  UdpSockets(const UdpSockets&) = delete;
  UdpSockets& operator=(const UdpSockets&) = delete;
  std::vector<int> fds;
};

class RoundPlayers {
 public:
  // `equipment`: the item ids the players trade, one to each in turn.
  RoundPlayers(const Config& config, int players, const std::vector<server::WorldMap>& maps,
               std::vector<int> equipment, RoundServers& servers);

  int count() const { return static_cast<int>(sims.size()); }
  SimPlayer& sim(int p) { return *sims[static_cast<std::size_t>(p)]; }
  // A player who has just signed in takes up the round's activities and plays its first tick.
  void start_playing(SimPlayer& player, Clock::time_point now);
  // The playing players on each map, and the probes among them.
  std::vector<std::vector<int>> playing_by_map() const;
  std::vector<int> playing_probes() const;

  const Config& config;
  const std::vector<server::WorldMap>& maps;
  const std::vector<int> equipment;
  std::vector<LoopWalk> walks;
  std::vector<std::size_t> map_of_player;
  DelayBook book;
  UdpSockets udp;
  std::vector<bool> probe;
  std::optional<ChatCrowd> crowd;
  RelayListener listener;
  std::vector<std::unique_ptr<SimPlayer>> sims;
  std::vector<TradePair> pairs;  // a pair's shared state lives at its asker, the lower index
  int trading_pairs = 0;
  TradeBook trades;
  UploadBook uploads;
  long long reports_sent = 0;

 private:
  // The equipment id `player` offers (-1 for none).
  int item_of(int player) const;
  sockaddr_in relay_{};
};

}  // namespace quendrith::load
