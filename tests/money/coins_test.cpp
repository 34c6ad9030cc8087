// The money rule: one copper total, carried into silver and gold, held at 0 .. kMaxCopper.
#include "money/coins.hpp"

#include <gtest/gtest.h>

namespace q::money {
namespace {

TEST(Money, TotalIsCopperAndSaturatesAtTheBound) {
  EXPECT_EQ(Capped(TotalOf(3, 4, 5)), 3 * 10000 + 4 * 100 + 5);
  EXPECT_EQ(Split(Capped(TotalOf(3, 4, 5))), (Coins{3, 4, 5}));
  EXPECT_EQ(Capped(TotalOf(214748, 36, 47)), kMaxCopper);
  EXPECT_EQ(Capped(TotalOf(214748, 36, 48)), kMaxCopper);
  EXPECT_EQ(Capped(TotalOf(kMaxCopper, kMaxCopper, kMaxCopper)), kMaxCopper);
  EXPECT_EQ(Split(kMaxCopper), (Coins{214748, 36, 47}));
  EXPECT_EQ(Capped(TotalOf(0, 0, -1)), 0);
}

TEST(Money, CarryAndIncomeKeepTheBounds) {
  struct Case {
    Coins before;
    long long income;
    Coins carried;  // after the income, once carried
  };
  for (const Case& c : {
           Case{{0, 0, 0}, 250, {0, 2, 50}}, Case{{1, 99, 99}, 1, {2, 0, 0}},
           Case{{2, 0, 10}, -20, {1, 99, 90}},  // a loss beyond the copper
           Case{{0, 0, 5}, -10, {0, 0, 0}}, Case{{214748, 36, 40}, 1000, {214748, 36, 47}},
           Case{{0, 0, 0}, 1LL << 40, {214748, 36, 47}},
           Case{{0, -3, 0}, 0, {0, 0, 0}},  // a counter below zero comes back into the bounds
       }) {
    const Coins added = Added(c.before, c.income);
    EXPECT_EQ(Carried(added.gold, added.silver, added.copper), c.carried)
        << c.before.gold << "/" << c.before.silver << "/" << c.before.copper << " + " << c.income;
  }
  EXPECT_EQ(WholeGold(29999), 2);
}

}  // namespace
}  // namespace q::money
