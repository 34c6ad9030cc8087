// How far the relay sends a client its neighbours at every tick, shared with the load tool that
// checks what arrives.
#pragma once

namespace quendrith::server {

// World units each way from a client's own player. A 2560×1440 screen shows 20 × 11.25 units
// (the camera's half height is 5.625 units at any screen size), plus a margin of 5 units: one
// second of walking, as far as an avatar heard once a second can lag behind its player, so that
// a distant player's avatar stays out of view.
inline constexpr double kNearHalfWidth = 15;
inline constexpr double kNearHalfHeight = 10.625;

}  // namespace quendrith::server
