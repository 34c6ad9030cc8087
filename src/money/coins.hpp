#pragma once
// The money rule, for the bag, the battle, the shop and the save: 100 copper make a silver,
// 100 silver a gold, and the whole money, counted in copper, stays within 0 .. kMaxCopper so that
// it fits the save file's 32-bit total.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace q::money {

inline constexpr std::int32_t kCopperPerSilver = 100;
inline constexpr std::int32_t kSilverPerGold = 100;
inline constexpr std::int32_t kCopperPerGold = kCopperPerSilver * kSilverPerGold;
// The most the whole money may be, in copper.
inline constexpr std::int32_t kMaxCopper = std::numeric_limits<std::int32_t>::max();

struct Coins {
  std::int32_t gold = 0, silver = 0, copper = 0;
  constexpr bool operator==(const Coins&) const = default;
};

// gold × 10000 + silver × 100 + copper, in 64 bits: counters written from outside may be
// anything.
constexpr std::int64_t TotalOf(std::int64_t gold, std::int64_t silver, std::int64_t copper) {
  return gold * kCopperPerGold + silver * kCopperPerSilver + copper;
}
constexpr std::int64_t TotalOf(const Coins& c) {
  return TotalOf(c.gold, c.silver, c.copper);
}

// A total held at 0 .. kMaxCopper.
constexpr std::int32_t Capped(std::int64_t total) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, kMaxCopper));
}

// The coins of a copper total, each counter carried as far up as it goes (integer division:
// a negative total gives counters of its sign).
constexpr Coins Split(std::int32_t copper) {
  return {copper / kCopperPerGold, copper / kCopperPerSilver % kSilverPerGold,
          copper % kCopperPerSilver};
}

// How many whole gold `copper` holds (what the shop charges for a price).
constexpr std::int32_t WholeGold(std::int32_t copper) {
  return copper / kCopperPerGold;
}

// The counters once copper is carried into silver and silver into gold; counters below zero, or
// a total past kMaxCopper, are brought back into the bounds.
Coins Carried(std::int64_t gold, std::int64_t silver, std::int64_t copper);

// The counters after an income (or a loss) of `amount` copper: the whole money saturates at
// kMaxCopper and never goes below 0. Gold and silver stay as they are while the copper can take
// the change (it is carried upward later); a loss beyond it makes the counters up afresh.
Coins Added(const Coins& coins, std::int64_t amount);

}  // namespace q::money
