/*
 * Builds everything the simulated players of a round share and hands each player its activities
 * once it has signed in. Walks, sockets and probes are made first because the listener keeps
 * references to them, and they must outlive its threads. The activities then write into the common
 * books and counters, from which the figures of the round are drawn.
 */
#include "round_players.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "chat/channels.hpp"
#include "chatting.hpp"
#include "sources.hpp"

namespace quendrith::load {
namespace {

std::vector<LoopWalk> walks_of(int players, const std::vector<server::WorldMap>& maps) {
  std::vector<LoopWalk> walks;
  for (int p = 0; p < players; ++p) walks.push_back(walk_for(p, maps));
  return walks;
}

std::vector<std::size_t> maps_of(int players, const std::vector<server::WorldMap>& maps) {
  std::vector<std::size_t> out;
  for (int p = 0; p < players; ++p) out.push_back(map_of(p, maps));
  return out;
}

// An odd stride, so that the probes fall on every map.
std::vector<bool> probes_of(int players, int probes) {
  // With 1000 players and 50 probes wanted, the stride is 20, made odd as 21, which marks players
  // 0, 21 and so on up to 987: 48 probes. The number asked for is therefore approximate.
  std::vector<bool> probe(static_cast<std::size_t>(players), false);
  const int stride = std::max(1, players / std::max(1, probes)) | 1;
  for (int p = 0; p < players; p += stride) probe[static_cast<std::size_t>(p)] = true;
  return probe;
}

std::vector<std::string> room_names() {
  std::vector<std::string> rooms;
  for (const auto& channel : q::chat::GameChannels()) rooms.push_back(channel.room);
  return rooms;
}

}  // namespace

UdpSockets::UdpSockets(int count, int per_address) {
  for (int i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("cannot open UDP socket " + std::to_string(i));
    fds.push_back(fd);
    // Room for bursts that arrive between two reads. Linux caps the request at its own system
    // limit, so the buffer may end up smaller.
    const int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    const in_addr source = source_address(i, per_address);
    if (!bind_source(fd, source)) {
      throw std::runtime_error("cannot bind a UDP socket to " + address_text(source));
    }
  }
}

UdpSockets::~UdpSockets() {
  for (int fd : fds) close(fd);
}

// Members are initialised in the order the class declares them, so walks, book, sockets and probe
// flags exist before the listener takes them. At least one player is needed, as the book takes its
// step count from the first walk.
RoundPlayers::RoundPlayers(const Config& config, int players,
                           const std::vector<server::WorldMap>& maps, std::vector<int> equipment,
                           RoundServers& servers)
    : config(config),
      maps(maps),
      equipment(std::move(equipment)),
      walks(walks_of(players, maps)),
      map_of_player(maps_of(players, maps)),
      book(players, walks.front().steps()),
      udp(players, config.clients_per_address),
      probe(probes_of(players, config.probes)),
      listener(udp.fds, probe, walks, book, servers.interest(), map_of_player,
               config.receiver_threads),
      pairs(static_cast<std::size_t>(players)) {
  if (const auto* chat = servers.chat()) {
    std::vector<unsigned short> ports{chat->port()};
    // Direct mode replaces the common port with those of the nodes, so the crowd is given each
    // node's own port; without nodes the common port stays.
    if (config.chat_direct && !chat->nodes().empty()) {
      ports.clear();
      for (const auto& node : chat->nodes()) ports.push_back(node.port);
    }
    crowd.emplace(ChatSettings{ports, config.chat_interval_s, config.chat_threads, room_names(),
                               std::string(q::chat::kDefaultDomain),
                               std::string(q::chat::kDefaultRoomDomain)},
                  players);
  }
  relay_.sin_family = AF_INET;
  relay_.sin_port = htons(servers.game().relay_port());
  relay_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int p = 0; p < players; ++p) {
    // The same address rule as for the UDP sockets, so that a player's login and its reports come
    // from one address.
    sims.push_back(std::make_unique<SimPlayer>(p, source_address(p, config.clients_per_address)));
  }
  if (!config.trade) return;
  for (int p = 0; p < players; ++p) {
    const auto partner = trade_partner(p, players, maps.size());
    // Each pair is met twice, once from either side. Only the lower index records it: for players
    // 3 and 7 the state goes into `pairs[3]`, and the pair is counted once.
    if (!partner || *partner < p) continue;
    pairs[static_cast<std::size_t>(p)] = {&sim(p), &sim(*partner), {}};
    ++trading_pairs;
  }
}

// Call it once for a player, since every call adds the activities again.
void RoundPlayers::start_playing(SimPlayer& player, Clock::time_point now) {
  const auto p = static_cast<std::size_t>(player.index());
  if (config.walk) {
    player.add_activity(
        std::make_unique<WalkActivity>(walks[p], udp.fds[p], relay_, book, reports_sent));
  }
  // Before the trade: a trade that opens is uploaded first.
  if (config.upload || config.trade) {
    player.add_activity(std::make_unique<UploadActivity>(item_of(player.index()),
                                                         config.upload_interval_s, uploads));
  }
  if (config.trade) {
    if (const auto partner = trade_partner(player.index(), count(), maps.size())) {
      // Both partners arrive at the same TradePair, whichever signs in first, because each picks
      // the lower index; that player also does the asking.
      const bool asks = player.index() < *partner;
      TradePair& pair = pairs[static_cast<std::size_t>(asks ? player.index() : *partner)];
      player.add_activity(std::make_unique<TradeActivity>(pair, asks, item_of(player.index()),
                                                          config.trade_pause_s, trades));
    }
  }
  if (crowd) player.add_activity(std::make_unique<ChatActivity>(*crowd));
  player.tick(now);
}

int RoundPlayers::item_of(int player) const {
  // Ids are dealt out in turn and repeat: with 5 ids, player 12 gets the one at index 2.
  return equipment.empty() ? -1 : equipment[static_cast<std::size_t>(player) % equipment.size()];
}

std::vector<std::vector<int>> RoundPlayers::playing_by_map() const {
  std::vector<std::vector<int>> by_map(maps.size());
  for (const auto& sim : sims) {
    if (sim->stage() == SimPlayer::Stage::playing) {
      by_map[map_of_player[static_cast<std::size_t>(sim->index())]].push_back(sim->index());
    }
  }
  return by_map;
}

std::vector<int> RoundPlayers::playing_probes() const {
  std::vector<int> probes;
  for (const auto& sim : sims) {
    if (probe[static_cast<std::size_t>(sim->index())] &&
        sim->stage() == SimPlayer::Stage::playing) {
      probes.push_back(sim->index());
    }
  }
  return probes;
}

}  // namespace quendrith::load
