/*
 * Turns a player's index into a rectangular loop on one map and converts between a step on that
 * loop and its position, both ways. walk_for takes map and corner from the index alone, so the
 * same maps give the same walk again. at and step_of both measure the distance counterclockwise
 * from the lower-left corner and must agree on which side owns each corner.
 */
#include "walk.hpp"

#include <cmath>
#include <cstdint>

namespace quendrith::load {
namespace {

constexpr long long kLoopWidth = 1200;  // 12 x 6 units: 72 steps, 7.2 s round
constexpr long long kLoopHeight = 600;
constexpr long long kBorder = 200;  // keep off the map's rim

// Spreads nearby indexes over all 64 bits, since walk_for draws x from the whole value and y from
// its upper half. Zero stays zero, so player 0 gets no offset.
std::uint64_t mix(std::uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdull;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ull;
  return v ^ (v >> 33);
}

long long hundredths(double units) {
  return std::llround(units * 100);
}

// Down to the half-unit grid.
long long on_grid(long long v) {
  // The second modulo keeps the remainder from being negative, so negative values also go down:
  // -985 leaves 15 and gives -1000.
  return v - ((v % LoopWalk::kStep) + LoopWalk::kStep) % LoopWalk::kStep;
}

// A corner offset from 0 to `room`, on the grid, picked by `r`.
long long offset(std::uint64_t r, long long room) {
  if (room <= 0) return 0;
  const auto choices = static_cast<std::uint64_t>(room / LoopWalk::kStep + 1);
  return static_cast<long long>(r % choices) * LoopWalk::kStep;
}

}  // namespace

LoopWalk::LoopWalk(long long left, long long bottom, long long width, long long height)
    : left_(left), bottom_(bottom), width_(width), height_(height) {}

void LoopWalk::at(long long step, long long& x, long long& y) const {
  long long d = (step % steps() + steps()) % steps() * kStep;
  if (d < width_) {
    x = left_ + d, y = bottom_;
  } else if ((d -= width_) < height_) {
    x = left_ + width_, y = bottom_ + d;
  } else if ((d -= height_) < width_) {
    x = left_ + width_ - d, y = bottom_ + height_;
  } else {
    d -= width_;
    x = left_, y = bottom_ + height_ - d;
  }
}

std::optional<int> LoopWalk::step_of(long long x, long long y) const {
  const long long dx = x - left_;
  const long long dy = y - bottom_;
  long long d = -1;
  // Each corner belongs to the side that starts there, as in at: on a 1200 by 600 loop, (0, 600)
  // lies 3000 along, which is step 60.
  if (dy == 0 && dx >= 0 && dx < width_) {
    d = dx;
  } else if (dx == width_ && dy >= 0 && dy < height_) {
    d = width_ + dy;
  } else if (dy == height_ && dx > 0 && dx <= width_) {
    d = width_ + height_ + (width_ - dx);
  } else if (dx == 0 && dy > 0 && dy <= height_) {
    d = 2 * width_ + height_ + (height_ - dy);
  }
  if (d < 0 || d % kStep != 0) return std::nullopt;
  return static_cast<int>(d / kStep);
}

std::size_t map_of(int player, const std::vector<server::WorldMap>& maps) {
  return static_cast<std::size_t>(player) % maps.size();
}

LoopWalk walk_for(int player, const std::vector<server::WorldMap>& maps) {
  const auto& m = maps[map_of(player, maps)];
  // Adding a step less one before rounding down rounds up, which keeps the corner out of the
  // border: -1234 becomes -985, then -1000.
  const long long left = on_grid(hundredths(m.left) + kBorder + LoopWalk::kStep - 1);
  const long long bottom = on_grid(hundredths(m.bottom) + kBorder + LoopWalk::kStep - 1);
  const long long room_x = hundredths(m.right) - kBorder - kLoopWidth - left;
  const long long room_y = hundredths(m.top) - kBorder - kLoopHeight - bottom;
  const std::uint64_t r = mix(static_cast<std::uint64_t>(player));
  return LoopWalk(left + offset(r, room_x), bottom + offset(r >> 32, room_y), kLoopWidth,
                  kLoopHeight);
}

}  // namespace quendrith::load
