// One map's tick when the relay sends by distance: every player's record of the tick, those due
// to the whole map, the movers by place, and the clients that each get datagrams of their own.
// Packing a client's datagrams reads these only, so the sending threads can pack their own
// clients side by side.
#pragma once

#include <asio/ip/udp.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "position.hpp"

namespace quendrith::server {

struct RelayPlace {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Indices of players in square cells, so that those near a place are found without looking at
// every player of the map.
class PlaceGrid {
 public:
  PlaceGrid() = default;
  PlaceGrid(const std::vector<std::uint32_t>& members, const std::vector<RelayPlace>& places);

  // Calls `visit` with every member whose cell touches the rectangle.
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
  std::size_t column(double x) const;
  std::size_t row(double y) const;

  double left_ = 0, bottom_ = 0, cell_ = 4;
  std::size_t columns_ = 0, rows_ = 0;
  std::vector<std::size_t> starts_;
  std::vector<std::uint32_t> members_;
};

struct MapTick {
  std::vector<std::string> records;      // one for each player of the map
  std::vector<RelayPlace> places;        // where each stands
  std::vector<std::uint32_t> whole_map;  // whose record is due to every client of the map
  PlaceGrid movers;                      // who moved, and is due to the clients near it
  struct Receiver {
    asio::ip::udp::endpoint to;
    std::uint32_t player;
  };
  std::vector<Receiver> receivers;
  double near_x = 0, near_y = 0;
  std::size_t datagram_limit = 1200;

  // The datagrams of receivers[i]: the records due to the whole map and those of the movers
  // within near_x and near_y of it; none when nothing is due.
  PackedRecords pack(std::size_t i) const;
};

}  // namespace quendrith::server
