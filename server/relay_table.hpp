// What the position relay knows of each player and which records a tick sends to whom.
//
// Interest by map: a client hears only the players on the same map as its own player. Players
// on no map (between maps, or all of them when the relay has no world layout) form one more
// group of their own, so without a layout every client hears every player.
#pragma once

#include <asio/ip/udp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quendrith::server {

class RelayTable {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    Clock::duration forget_after = std::chrono::seconds(10);
    Clock::duration refresh = std::chrono::seconds(1);
    std::size_t datagram_limit = 1200;
    // A player is pinned to the endpoint of its first report after login; another port of its
    // address takes over only once that endpoint has been silent this long (NAT rebinding).
    Clock::duration rebind_after = std::chrono::seconds(3);
    // A player's new endpoint gets every record at once at most this often.
    Clock::duration full_set_every = std::chrono::seconds(10);
  };

  struct Outgoing {
    std::vector<std::string> datagrams;
    std::vector<asio::ip::udp::endpoint> receivers;
  };

  // The map a position lies on, as the world layout numbers them; nullopt for no map.
  using MapIndex = std::optional<std::size_t>;

  explicit RelayTable(Settings settings) : settings_(settings) {}

  // A believed report: the player is at `position` (bare form) on `map` and listens at `from`.
  // `login` tells one login of the nickname from the next. False, and nothing changes, when the
  // player is pinned to another endpoint that has not been silent for `rebind_after`.
  bool report(std::string_view nickname, const asio::ip::udp::endpoint& from, std::string position,
              MapIndex map, Clock::time_point now, std::uint64_t login = 0);

  // Forgets players silent for `forget_after` and those `trusted` no longer vouches for.
  void sweep(Clock::time_point now,
             const std::function<bool(const std::string& nickname,
                                      const asio::ip::udp::endpoint& from)>& trusted);

  // The sends of one tick. Every known client gets the records of its map that are due: players
  // who moved since their record last went out, or whose record has not gone out for
  // `refresh`. A client first heard since the previous tick, or first heard on this map, gets
  // every record of its map instead.
  std::vector<Outgoing> tick(Clock::time_point now);

  std::size_t size() const { return players_.size(); }
  // How many players are on each of `maps` maps, the last entry for those on none.
  std::vector<std::size_t> players_by_map(std::size_t maps) const;
  // Every player known, with its map.
  std::vector<std::pair<std::string, MapIndex>> player_maps() const;

 private:
  struct Player {
    asio::ip::udp::endpoint from;
    std::string position;
    MapIndex map;
    Clock::time_point last_heard{};
    Clock::time_point last_sent{};
    Clock::time_point last_full_set{};
    std::uint64_t login = 0;
    bool moved = true;
    bool newcomer = true;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  Settings settings_;
  std::unordered_map<std::string, Player, Hash, std::equal_to<>> players_;
};

}  // namespace quendrith::server
