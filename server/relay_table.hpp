// What the position relay knows of each player and which records a tick sends to whom.
//
// Interest by map: a client hears only the players on the same map as its own player. Players
// on no map (between maps, or all of them when the relay has no world layout) form one more
// group of their own, so without a layout every client hears every player.
//
// Interest by distance, within a map: a client hears the players near its own player (what a
// large screen shows, plus a margin) at every tick they move, and every other player of its map
// once a second, so that no avatar goes missing however far it is.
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
#include <utility>
#include <vector>

#include "position.hpp"
#include "relay_interest.hpp"
#include "relay_view.hpp"

namespace quendrith::server {

class RelayTable {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    Clock::duration forget_after = std::chrono::seconds(10);
    Clock::duration refresh = std::chrono::seconds(1);
    // A refresh may come this much early, so that a tick that wakes late does not put the next
    // one off by a whole tick.
    Clock::duration refresh_early = std::chrono::milliseconds(20);
    std::size_t datagram_limit = 1200;
    // A player is pinned to the endpoint of its first report after login; another port of its
    // address takes over only once that endpoint has been silent this long (NAT rebinding).
    Clock::duration rebind_after = std::chrono::seconds(3);
    // A player's new endpoint gets every record at once at most this often.
    Clock::duration full_set_every = std::chrono::seconds(10);
    // Players this far (each way) from a client on its map are heard at every tick, the others
    // of the map only at their refresh. Zero: the whole map is near.
    double near_x = kNearHalfWidth;
    double near_y = kNearHalfHeight;
  };

  using Place = RelayPlace;

  // The same records to each of `receivers`.
  struct Outgoing {
    PackedRecords records;
    std::vector<asio::ip::udp::endpoint> receivers;
  };

  struct Tick {
    std::vector<Outgoing> shared;
    // Maps sent by distance: each of their clients gets datagrams of its own, packed by
    // whoever sends them.
    std::vector<MapTick> by_distance;
    // Everything packed, for whoever sends in one go.
    std::vector<Outgoing> all() const;
  };

  // The map a position lies on, as the world layout numbers them; nullopt for no map.
  using MapIndex = std::optional<std::size_t>;

  explicit RelayTable(Settings settings) : settings_(settings) {}

  // A believed report: the player is at `place` on `map` and listens at `from`. `login` tells
  // one login of the nickname from the next. False, and nothing changes, when the player is
  // pinned to another endpoint that has not been silent for `rebind_after`.
  bool report(std::string_view nickname, const asio::ip::udp::endpoint& from, Place place,
              MapIndex map, Clock::time_point now, std::uint64_t login = 0);

  // Forgets players silent for `forget_after` and those `trusted` no longer vouches for.
  void sweep(Clock::time_point now,
             const std::function<bool(const std::string& nickname,
                                      const asio::ip::udp::endpoint& from)>& trusted);

  // The sends of one tick. A player's record is due for its whole map when it has not gone out
  // for `refresh`, and for the clients near it when it moved since the last tick. The players'
  // refreshes are spread over the ticks of a second by their nicknames, so that no tick carries
  // them all. A client first heard since the previous tick, or first heard on this map, gets
  // every record of its map instead.
  Tick tick(Clock::time_point now);

  std::size_t size() const { return players_.size(); }
  // How many players are on each of `maps` maps, the last entry for those on none.
  std::vector<std::size_t> players_by_map(std::size_t maps) const;
  // Every player known, with its map.
  std::vector<std::pair<std::string, MapIndex>> player_maps() const;

 private:
  struct Player {
    asio::ip::udp::endpoint from;
    std::string position;  // bare form, as records carry it
    Place place;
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
  struct Entry;

  bool by_distance(const MapIndex& map) const {
    return map && settings_.near_x > 0 && settings_.near_y > 0;
  }
  MapTick tick_by_distance(std::vector<Entry>& group) const;

  Settings settings_;
  std::unordered_map<std::string, Player, Hash, std::equal_to<>> players_;
};

}  // namespace quendrith::server
