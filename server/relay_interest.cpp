/*
 * Sorts the players who moved into square cells, then picks the records one client is due. The
 * constructor lays members out cell by cell in one array, with starts_ marking where each cell
 * begins. pack() asks that grid for movers near the receiver and adds them to the whole-map
 * records.
 */
#include "relay_interest.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quendrith::server {

PlaceGrid::PlaceGrid(const std::vector<std::uint32_t>& members,
                     const std::vector<RelayPlace>& places) {
  if (members.empty()) return;
  double right = places[members[0]].x, top = places[members[0]].y;
  left_ = right;
  bottom_ = top;
  for (const auto m : members) {
    left_ = std::min(left_, places[m].x), bottom_ = std::min(bottom_, places[m].y);
    right = std::max(right, places[m].x), top = std::max(top, places[m].y);
  }
  // Cells of 4 units, fewer on a very large map.
  cell_ = std::max({4.0, (right - left_) / 256, (top - bottom_) / 256});
  columns_ = column(right) + 1;
  rows_ = row(top) + 1;
  auto cell_of = [&](std::uint32_t m) { return row(places[m].y) * columns_ + column(places[m].x); };
  starts_.assign(columns_ * rows_ + 1, 0);
  // Counts go one slot late, so the running sum turns them into starts: counts 2, 0, 3 become 0,
  // 2, 2, 5.
  for (const auto m : members) ++starts_[cell_of(m) + 1];
  for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
  members_.resize(members.size());
  std::vector<std::size_t> filled(starts_.begin(), starts_.end() - 1);
  for (const auto m : members) members_[filled[cell_of(m)]++] = m;
}

std::size_t PlaceGrid::column(double x) const {
  // Left of the grid clamps to column 0, since a negative floor has no defined conversion to
  // size_t.
  return static_cast<std::size_t>(std::max(0.0, std::floor((x - left_) / cell_)));
}

std::size_t PlaceGrid::row(double y) const {
  return static_cast<std::size_t>(std::max(0.0, std::floor((y - bottom_) / cell_)));
}

PackedRecords MapTick::pack(std::size_t i) const {
  std::vector<std::string_view> due;
  due.reserve(whole_map.size() + 64);
  for (const auto p : whole_map) due.emplace_back(records[p]);
  const RelayPlace at = places[receivers[i].player];
  movers.visit(at.x - near_x, at.y - near_y, at.x + near_x, at.y + near_y, [&](std::uint32_t p) {
    // Cells can reach past the rectangle, so each candidate's own distance is checked.
    if (std::abs(places[p].x - at.x) <= near_x && std::abs(places[p].y - at.y) <= near_y) {
      due.emplace_back(records[p]);
    }
  });
  return pack_records(due, datagram_limit);
}

}  // namespace quendrith::server
