#include "relay_table.hpp"

#include <algorithm>

#include "position.hpp"
#include "protocol/position.hpp"

namespace quendrith::server {
namespace {

void unique_endpoints(std::vector<asio::ip::udp::endpoint>& endpoints) {
  std::sort(endpoints.begin(), endpoints.end());
  endpoints.erase(std::unique(endpoints.begin(), endpoints.end()), endpoints.end());
}

}  // namespace

bool RelayTable::report(std::string_view nickname, const asio::ip::udp::endpoint& from,
                        std::string position, MapIndex map, Clock::time_point now,
                        std::uint64_t login) {
  Player pinned_here;
  pinned_here.from = from;
  pinned_here.login = login;
  pinned_here.map = map;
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
  if (player.position != position) player.moved = true;
  player.position = std::move(position);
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
  std::erase_if(players_, [&](const auto& item) {
    return now - item.second.last_heard >= settings_.forget_after ||
           !trusted(item.first, item.second.from);
  });
}

std::vector<RelayTable::Outgoing> RelayTable::tick(Clock::time_point now) {
  struct Group {
    std::vector<std::string> due;
    std::vector<std::string> all;
    Outgoing regular;
    Outgoing fresh;
    bool any_newcomer = false;
  };
  std::unordered_map<MapIndex, Group> groups;
  for (const auto& [nickname, player] : players_)
    groups[player.map].any_newcomer |= player.newcomer;

  for (auto& [nickname, player] : players_) {
    Group& group = groups[player.map];
    std::string record;
    const auto age =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - player.last_heard).count();
    q::protocol::AppendPositionRecord(record, nickname, player.position,
                                      static_cast<long long>(age));
    const bool is_due = player.moved || now - player.last_sent >= settings_.refresh;
    if (is_due) {
      player.moved = false;
      player.last_sent = now;
    }
    (player.newcomer ? group.fresh : group.regular).receivers.push_back(player.from);
    if (player.newcomer) player.last_full_set = now;
    player.newcomer = false;
    if (group.any_newcomer) group.all.push_back(record);
    if (is_due) group.due.push_back(std::move(record));
  }

  std::vector<Outgoing> out;
  for (auto& [map, group] : groups) {
    if (!group.due.empty() && !group.regular.receivers.empty()) {
      group.regular.datagrams = group_records(group.due, settings_.datagram_limit);
      unique_endpoints(group.regular.receivers);
      out.push_back(std::move(group.regular));
    }
    if (!group.fresh.receivers.empty()) {
      group.fresh.datagrams = group_records(group.all, settings_.datagram_limit);
      unique_endpoints(group.fresh.receivers);
      out.push_back(std::move(group.fresh));
    }
  }
  return out;
}

}  // namespace quendrith::server
