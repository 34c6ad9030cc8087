// How far the relay sends a client its neighbours at every tick, shared with the load tool that
// checks what arrives.
#pragma once

namespace quendrith::server {

// World units each way from a client's own player. A 2560×1440 screen shows 20 × 11.25 units
// (the camera's half height is 5.625 units at any screen size), plus a margin of 6 units: one
// second of walking, so that a player heard once a second is out of view even where its avatar
// still lags by that second, and a unit for the figure and its name.
inline constexpr double kNearHalfWidth = 16;
inline constexpr double kNearHalfHeight = 11.625;

}  // namespace quendrith::server
