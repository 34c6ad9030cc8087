#include <gtest/gtest.h>

#include <string>

#include "login_throttle.hpp"

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;

TEST(ServerLoginThrottle, FiveFailuresLockTheAccountForThirtySeconds) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 4; ++i) throttle.failed("account1", "10.0.0.1", t0 + i * 1s);
  EXPECT_FALSE(throttle.locked("account1", "10.0.0.1", t0 + 4s));
  throttle.failed("account1", "10.0.0.1", t0 + 4s);
  EXPECT_TRUE(throttle.locked("account1", "10.0.0.1", t0 + 4s));
  EXPECT_TRUE(throttle.locked("account1", "10.0.0.2", t0 + 33s));  // from any address
  EXPECT_FALSE(throttle.locked("account2", "10.0.0.2", t0 + 5s));
  EXPECT_FALSE(throttle.locked("account1", "10.0.0.1", t0 + 34s));
}

TEST(ServerLoginThrottle, FailuresOutsideTheWindowDoNotAddUp) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 10; ++i) throttle.failed("account1", "10.0.0.1", t0 + i * 20s);
  EXPECT_FALSE(throttle.locked("account1", "10.0.0.1", t0 + 200s));
}

TEST(ServerLoginThrottle, SuccessClearsTheCount) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 4; ++i) throttle.failed("account1", "10.0.0.1", t0);
  throttle.succeeded("account1", t0);
  throttle.failed("account1", "10.0.0.1", t0);
  EXPECT_FALSE(throttle.locked("account1", "10.0.0.1", t0));
}

TEST(ServerLoginThrottle, ManyAccountsFromOneAddressLockTheAddress) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 20; ++i) throttle.failed("account" + std::to_string(i), "10.0.0.9", t0);
  EXPECT_TRUE(throttle.locked("fresh-account", "10.0.0.9", t0));
  EXPECT_FALSE(throttle.locked("fresh-account", "10.0.0.8", t0));
}

TEST(ServerLoginThrottle, StaleEntriesAreSweptAway) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 10000; ++i) throttle.failed("a" + std::to_string(i), "10.0.0.1", t0);
  throttle.failed("late", "10.0.0.2", t0 + 120s);
  EXPECT_LT(throttle.tracked(), 5000u);
}

}  // namespace
}  // namespace quendrith::server
