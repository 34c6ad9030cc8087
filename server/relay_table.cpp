#include "relay_table.hpp"

#include <algorithm>
#include <cmath>

#include "protocol/position.hpp"

namespace quendrith::server {

struct RelayTable::Entry {
  const Player* player = nullptr;
  std::string record;
  bool whole_map = false;  // due for every client of the map
  bool moved = false;
  bool newcomer = false;
};

namespace {

// std::unique drops only neighbouring equals, so the sort must come first. Players sharing an
// endpoint would otherwise have each datagram sent there more than once.
void unique_endpoints(std::vector<asio::ip::udp::endpoint>& endpoints) {
  std::sort(endpoints.begin(), endpoints.end());
  endpoints.erase(std::unique(endpoints.begin(), endpoints.end()), endpoints.end());
}

}  // namespace

bool RelayTable::report(std::string_view nickname, const asio::ip::udp::endpoint& from, Place place,
                        MapIndex map, Clock::time_point now, std::uint64_t login) {
  Player pinned_here;
  pinned_here.from = from;
  pinned_here.login = login;
  pinned_here.map = map;
  const auto phase = static_cast<Clock::rep>(Hash{}(nickname) %
                                             static_cast<std::size_t>(settings_.refresh.count()));
  pinned_here.last_sent = now - Clock::duration(phase);
  auto it = players_.find(nickname);
  if (it == players_.end()) {
    it = players_.emplace(std::string(nickname), std::move(pinned_here)).first;
  } else if (it->second.login != login) {
    it->second = std::move(pinned_here);  // a new login pins afresh
  } else if (it->second.from != from) {
    // Another port of the same address: the client's NAT may have moved it, or someone else
    // on that address wants the player's stream.
    Player& player = it->second;
    if (now - player.last_heard < settings_.rebind_after) return false;
    player.from = from;
    player.newcomer = now - player.last_full_set >= settings_.full_set_every;
  }
  Player& player = it->second;
  // On a new map the client knows none of the players there; those it leaves behind stop
  // hearing of it at once, since records go only to the map a player is on.
  if (player.map != map) player.newcomer = true;
  std::string position = q::protocol::BarePosition(place.x, place.y, place.z);
  if (player.position != position) player.moved = true;
  player.position = std::move(position);
  player.place = place;
  player.map = map;
  player.last_heard = now;
  return true;
}

std::vector<std::size_t> RelayTable::players_by_map(std::size_t maps) const {
  std::vector<std::size_t> counts(maps + 1, 0);
  for (const auto& [nickname, player] : players_) {
    ++counts[player.map && *player.map < maps ? *player.map : maps];
  }
  return counts;
}

std::vector<std::pair<std::string, RelayTable::MapIndex>> RelayTable::player_maps() const {
  std::vector<std::pair<std::string, MapIndex>> maps;
  maps.reserve(players_.size());
  for (const auto& [nickname, player] : players_) maps.emplace_back(nickname, player.map);
  return maps;
}

void RelayTable::sweep(
    Clock::time_point now,
    const std::function<bool(const std::string&, const asio::ip::udp::endpoint&)>& trusted) {
  // `trusted` is asked only about players that have not timed out. It runs while the map is being
  // walked, so it must not change this table.
  std::erase_if(players_, [&](const auto& item) {
    return now - item.second.last_heard >= settings_.forget_after ||
           !trusted(item.first, item.second.from);
  });
}

std::vector<RelayTable::Outgoing> RelayTable::Tick::all() const {
  std::vector<Outgoing> out = shared;
  for (const auto& map : by_distance) {
    for (std::size_t i = 0; i < map.receivers.size(); ++i) {
      PackedRecords records = map.pack(i);
      if (records.count() > 0) out.push_back({std::move(records), {map.receivers[i].to}});
    }
  }
  return out;
}

RelayTable::Tick RelayTable::tick(Clock::time_point now) {
  std::unordered_map<MapIndex, std::vector<Entry>> groups;
  for (auto& [nickname, player] : players_) {
    Entry entry;
    entry.player = &player;
    const auto age =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - player.last_heard).count();
    q::protocol::AppendPositionRecord(entry.record, nickname, player.position,
                                      static_cast<long long>(age));
    const bool refresh = now - player.last_sent + settings_.refresh_early >= settings_.refresh;
    // Where the whole map is near, a move goes to all of it and counts as its refresh.
    entry.whole_map = refresh || (player.moved && !by_distance(player.map));
    entry.moved = player.moved;
    entry.newcomer = player.newcomer;
    if (entry.whole_map) player.last_sent = now;
    if (player.newcomer) player.last_full_set = now;
    player.moved = false;
    player.newcomer = false;
    groups[player.map].push_back(std::move(entry));
  }

  Tick out;
  for (auto& [map, group] : groups) {
    Outgoing fresh;
    for (const auto& e : group) {
      if (e.newcomer) fresh.receivers.push_back(e.player->from);
    }
    if (!fresh.receivers.empty()) {
      std::vector<std::string_view> all;
      for (const auto& e : group) all.push_back(e.record);
      fresh.records = pack_records(all, settings_.datagram_limit);
      unique_endpoints(fresh.receivers);
      out.shared.push_back(std::move(fresh));
    }
    if (by_distance(map)) {
      out.by_distance.push_back(tick_by_distance(group));
      continue;
    }
    Outgoing regular;
    std::vector<std::string_view> due;
    for (const auto& e : group) {
      if (e.whole_map) due.push_back(e.record);
      if (!e.newcomer) regular.receivers.push_back(e.player->from);
    }
    if (!due.empty() && !regular.receivers.empty()) {
      regular.records = pack_records(due, settings_.datagram_limit);
      unique_endpoints(regular.receivers);
      out.shared.push_back(std::move(regular));
    }
  }
  return out;
}

// The clients of the map other than newcomers each get the records due for the whole map and
// those of the players near them who moved.
MapTick RelayTable::tick_by_distance(std::vector<Entry>& group) const {
  MapTick map;
  map.near_x = settings_.near_x;
  map.near_y = settings_.near_y;
  map.datagram_limit = settings_.datagram_limit;
  std::vector<std::uint32_t> movers;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    Entry& e = group[i];
    map.records.push_back(std::move(e.record));
    map.places.push_back(e.player->place);
    if (e.whole_map) {
      map.whole_map.push_back(index);
    } else if (e.moved) {
      movers.push_back(index);
    }
    if (!e.newcomer) map.receivers.push_back({e.player->from, index});
  }
  map.movers = PlaceGrid(movers, map.places);
  return map;
}

}  // namespace quendrith::server
