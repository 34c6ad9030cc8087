/*
 * Does the money sums in 64 bits and narrows them to 32 bits only once the total has been checked
 * or capped.
 */
#include "money/coins.hpp"

namespace q::money {

Coins Carried(std::int64_t g, std::int64_t s, std::int64_t c) {
  if (c >= kCopperPerSilver) {
    s += c / kCopperPerSilver;
    c %= kCopperPerSilver;
  }
  if (s >= kSilverPerGold) {
    g += s / kSilverPerGold;
    s %= kSilverPerGold;
  }
  const std::int64_t total = TotalOf(g, s, c);
  // A negative counter is settled against the others through the total: 1 gold and -50 silver make
  // 5000 copper, so 50 silver.
  if (g < 0 || s < 0 || c < 0 || total > kMaxCopper) return Split(Capped(total));
  return {static_cast<std::int32_t>(g), static_cast<std::int32_t>(s), static_cast<std::int32_t>(c)};
}

Coins Added(const Coins& coins, std::int64_t amount) {
  // Any amount past the whole range saturates as the range itself does.
  amount = std::clamp<std::int64_t>(amount, -2LL * kMaxCopper, 2LL * kMaxCopper);
  const std::int64_t wanted = Capped(TotalOf(coins) + amount);
  const std::int64_t above = TotalOf(coins.gold, coins.silver, 0);
  // From 1 silver 50 copper, adding 70 gives 1 silver 120 copper; losing 80 leaves 70 copper.
  if (wanted >= above) return {coins.gold, coins.silver, static_cast<std::int32_t>(wanted - above)};
  return Split(static_cast<std::int32_t>(wanted));
}

}  // namespace q::money
