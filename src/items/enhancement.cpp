#include "items/enhancement.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace q::items {

namespace {
constexpr float kStep = 1.1f;

int SaturatingTruncate(float v) {
  // float(INT32_MAX) rounds up to 2^31, so compare against the powers of two themselves.
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<int>(v);
}
}  // namespace

int StatAtEnhancement(int stat, int level) {
  // Level 0 keeps the template's value exactly (a float would round stats above 2^24).
  if (level == 0 || stat == 0) return stat;
  const float factor = std::pow(kStep, static_cast<float>(level));
  return SaturatingTruncate(factor * static_cast<float>(stat));
}

int StatAfterEnhancementStep(int stat) {
  const long long grown = static_cast<long long>(stat) + stat / 10;
  if (grown > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (grown < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<int>(grown);
}

float PreviewStat(int stat) {
  return kStep * static_cast<float>(stat);
}

float EnhanceSuccessRate(int itemLevel, int stoneLevel) {
  // Widened: levels from a save file may lie at either end of the range.
  const long long exponent = static_cast<long long>(itemLevel) - stoneLevel + 1;
  return 1.0f / std::pow(3.0f, static_cast<float>(exponent));
}

}  // namespace q::items
