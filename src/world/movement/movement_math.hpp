#pragma once
// Small numeric rules shared by the local player's and the remote avatars' movement.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math.hpp"

namespace q::walking {

// Zero or so close to it that it is only rounding noise (a tiny denormal).
inline bool NearlyZero(float v) {
  return std::abs(v) <
         std::max(0.000001f * std::abs(v), std::numeric_limits<float>::denorm_min() * 8);
}

// The glide to a stop after a control is released: the input shrinks by the factor
// (1 - t), t = frame time × (speed + 1) clamped to 0..1, and each axis inside (-0.2, 0.2)
// snaps to 0.
inline Vec2 DecayedDirection(Vec2 direction, float deltaTime, int speed) {
  float t = std::clamp(deltaTime * static_cast<float>(speed + 1), 0.f, 1.f);
  Vec2 d = direction + (Vec2{} - direction) * t;
  if (d.x > -0.2f && d.x < 0.2f) d.x = 0;
  if (d.y > -0.2f && d.y < 0.2f) d.y = 0;
  return d;
}

// The joystick's input scaled so that diagonal pushes stay inside the unit circle; y uses the
// already scaled x.
inline Vec3 JoystickMovement(Vec2 d) {
  Vec3 m;
  m.x = d.x * std::sqrt(1 - d.y * d.y / 2);
  m.y = d.y * std::sqrt(1 - m.x * m.x / 2);
  m.z = 0;
  return m;
}

}  // namespace q::walking
