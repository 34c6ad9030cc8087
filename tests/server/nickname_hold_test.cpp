/*
 * Checks how long a given-up nickname stays reserved, with made-up time points instead of waiting.
 */
#include "nickname_hold.hpp"

#include <gtest/gtest.h>

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;

TEST(NicknameHold, AFreedNameStaysItsOwnersUntilTheHoldRunsOut) {
  NicknameHold hold(300s);
  const auto t0 = NicknameHold::Clock::time_point{} + 1000s;
  hold.release("郭靖", 7, t0);
  EXPECT_TRUE(hold.held_from("郭靖", 8, t0 + 299s));
  EXPECT_FALSE(hold.held_from("郭靖", 7, t0 + 10s)) << "the old owner may take it back";
  EXPECT_FALSE(hold.held_from("黄蓉", 8, t0));
  // The end is exclusive: at exactly 300 seconds the name is free.
  EXPECT_FALSE(hold.held_from("郭靖", 8, t0 + 300s));
  EXPECT_EQ(hold.size(), 0u) << "a hold that ran out is forgotten";

  hold.release("甲", 1, t0);
  hold.release("乙", 2, t0 + 200s);
  // 甲 runs out at this very moment, 乙 only at t0 + 500s, so one hold remains.
  hold.prune(t0 + 300s);
  EXPECT_EQ(hold.size(), 1u);
  EXPECT_TRUE(hold.held_from("乙", 3, t0 + 300s));
}

}  // namespace
}  // namespace quendrith::server
