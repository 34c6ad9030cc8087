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

void unique_endpoints(std::vector<asio::ip::udp::endpoint>& endpoints) {
  std::sort(endpoints.begin(), endpoints.end());
  endpoints.erase(std::unique(endpoints.begin(), endpoints.end()), endpoints.end());
}

// The movers of one map in square cells, so that a client's near players are found without
// looking at every player of the map.
class MoverGrid {
 public:
  template <class PlaceOf>
  MoverGrid(const std::vector<std::size_t>& movers, PlaceOf place_of) {
    if (movers.empty()) return;
    double max_x = place_of(movers[0]).x, max_y = place_of(movers[0]).y;
    left_ = max_x;
    bottom_ = max_y;
    for (const auto m : movers) {
      const auto p = place_of(m);
      left_ = std::min(left_, p.x), bottom_ = std::min(bottom_, p.y);
      max_x = std::max(max_x, p.x), max_y = std::max(max_y, p.y);
    }
    // Cells of 4 units, fewer on a very large map.
    cell_ = std::max({4.0, (max_x - left_) / 256, (max_y - bottom_) / 256});
    columns_ = column(max_x) + 1;
    rows_ = row(max_y) + 1;
    starts_.assign(columns_ * rows_ + 1, 0);
    for (const auto m : movers) ++starts_[cell_of(place_of(m)) + 1];
    for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    members_.resize(movers.size());
    std::vector<std::size_t> filled(starts_.begin(), starts_.end() - 1);
    for (const auto m : movers) members_[filled[cell_of(place_of(m))]++] = m;
  }

  // Calls `visit` with every mover whose cell touches the rectangle.
  template <class Visit>
  void visit(double left, double bottom, double right, double top, Visit visit) const {
    if (members_.empty()) return;
    const std::size_t c0 = column(left), c1 = column(right);
    const std::size_t r0 = row(bottom), r1 = row(top);
    for (std::size_t r = r0; r <= r1 && r < rows_; ++r) {
      for (std::size_t c = c0; c <= c1 && c < columns_; ++c) {
        const std::size_t cell = r * columns_ + c;
        for (std::size_t i = starts_[cell]; i < starts_[cell + 1]; ++i) visit(members_[i]);
      }
    }
  }

 private:
  std::size_t column(double x) const {
    return static_cast<std::size_t>(std::max(0.0, std::floor((x - left_) / cell_)));
  }
  std::size_t row(double y) const {
    return static_cast<std::size_t>(std::max(0.0, std::floor((y - bottom_) / cell_)));
  }
  template <class P>
  std::size_t cell_of(const P& p) const {
    return row(p.y) * columns_ + column(p.x);
  }

  double left_ = 0, bottom_ = 0, cell_ = 4;
  std::size_t columns_ = 0, rows_ = 0;
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> members_;
};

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

void RelayTable::sweep(
    Clock::time_point now,
    const std::function<bool(const std::string&, const asio::ip::udp::endpoint&)>& trusted) {
  std::erase_if(players_, [&](const auto& item) {
    return now - item.second.last_heard >= settings_.forget_after ||
           !trusted(item.first, item.second.from);
  });
}

std::vector<std::size_t> RelayTable::players_by_map(std::size_t maps) const {
  std::vector<std::size_t> counts(maps + 1, 0);
  for (const auto& [nickname, player] : players_) {
    ++counts[player.map && *player.map < maps ? *player.map : maps];
  }
  return counts;
}

std::vector<RelayTable::Outgoing> RelayTable::tick(Clock::time_point now) {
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

  std::vector<Outgoing> out;
  for (auto& [map, group] : groups) {
    Outgoing fresh;
    std::vector<std::string_view> all;
    for (const auto& e : group) {
      if (!e.newcomer) continue;
      fresh.receivers.push_back(e.player->from);
    }
    if (!fresh.receivers.empty()) {
      for (const auto& e : group) all.push_back(e.record);
      fresh.records = pack_records(all, settings_.datagram_limit);
      unique_endpoints(fresh.receivers);
      out.push_back(std::move(fresh));
    }
    if (by_distance(map)) {
      tick_by_distance(group, out);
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
      out.push_back(std::move(regular));
    }
  }
  return out;
}

// Each client of the map gets its own datagrams: the records due for the whole map and those
// of the players near it who moved.
void RelayTable::tick_by_distance(const std::vector<Entry>& group,
                                  std::vector<Outgoing>& out) const {
  std::vector<std::string_view> whole_map;
  std::vector<std::size_t> movers;
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (group[i].whole_map) {
      whole_map.push_back(group[i].record);
    } else if (group[i].moved) {
      movers.push_back(i);
    }
  }
  const MoverGrid grid(movers, [&](std::size_t i) { return group[i].player->place; });
  std::vector<std::string_view> records;
  for (const auto& receiver : group) {
    if (receiver.newcomer) continue;
    records = whole_map;
    const Place at = receiver.player->place;
    grid.visit(at.x - settings_.near_x, at.y - settings_.near_y, at.x + settings_.near_x,
               at.y + settings_.near_y, [&](std::size_t i) {
                 const Place p = group[i].player->place;
                 if (std::abs(p.x - at.x) <= settings_.near_x &&
                     std::abs(p.y - at.y) <= settings_.near_y) {
                   records.push_back(group[i].record);
                 }
               });
    if (records.empty()) continue;
    out.push_back({pack_records(records, settings_.datagram_limit), {receiver.player->from}});
  }
}

}  // namespace quendrith::server
