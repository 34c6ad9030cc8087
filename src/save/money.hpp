#pragma once
// The save file keeps the money as one 32-bit copper total.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace q::save {

inline constexpr std::int32_t kMaxMoneyTotal = std::numeric_limits<std::int32_t>::max();

// gold × 10000 + silver × 100 + copper, held at 0 .. 2^31 - 1 so that no sum wraps around.
constexpr std::int32_t MoneyTotal(std::int32_t gold, std::int32_t silver, std::int32_t copper) {
  const std::int64_t total = std::int64_t{gold} * 10000 + std::int64_t{silver} * 100 + copper;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, kMaxMoneyTotal));
}

struct Coins {
  std::int32_t gold = 0, silver = 0, copper = 0;
  constexpr bool operator==(const Coins&) const = default;
};

// What the bag shows once a total has been carried upward.
constexpr Coins CoinsFromTotal(std::int32_t total) {
  return {total / 10000, total / 100 % 100, total % 100};
}

}  // namespace q::save
