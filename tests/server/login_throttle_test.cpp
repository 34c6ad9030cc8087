#include <gtest/gtest.h>

#include <string>

#include "login_throttle.hpp"

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;
using Admission = LoginThrottle::Admission;
using Outcome = LoginThrottle::Outcome;

// One attempt from start to end.
void fail(LoginThrottle& throttle, const std::string& account, const std::string& address,
          LoginThrottle::Clock::time_point now) {
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(throttle.begin(account, address, now), Admission::admitted) << account;
  throttle.end(account, address, Outcome::failed, now);
}

// Whether an attempt would be let through now; leaves no trace.
Admission probe(LoginThrottle& throttle, const std::string& account, const std::string& address,
                LoginThrottle::Clock::time_point now) {
  const auto admission = throttle.begin(account, address, now);
  // Only an admitted attempt is open. After locked or busy there is nothing to end.
  if (admission == Admission::admitted) throttle.end(account, address, Outcome::abandoned, now);
  return admission;
}

TEST(ServerLoginThrottle, FiveFailuresLockThatAddressOutOfTheAccountForThirtySeconds) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 4; ++i) fail(throttle, "account1", "10.0.0.1", t0 + i * 1s);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0 + 4s), Admission::admitted);
  fail(throttle, "account1", "10.0.0.1", t0 + 4s);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0 + 4s), Admission::locked);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0 + 33s), Admission::locked);
  // The stranger's guesses leave the owner's address and the stranger's other accounts alone.
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.2", t0 + 5s), Admission::admitted);
  EXPECT_EQ(probe(throttle, "account2", "10.0.0.1", t0 + 5s), Admission::admitted);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0 + 34s), Admission::admitted);
}

TEST(ServerLoginThrottle, GuessesFromManyAddressesReachTheAccountBackstop) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  // 100 guesses from 25 addresses, each staying under its own limit, within ten minutes.
  for (int i = 0; i < 100; ++i) {
    fail(throttle, "account1", "10.0.1." + std::to_string(i % 25), t0 + i * 5s);
  }
  const auto after = t0 + 99 * 5s;
  EXPECT_EQ(probe(throttle, "account1", "10.0.9.9", after), Admission::locked);
  EXPECT_EQ(probe(throttle, "account2", "10.0.9.9", after), Admission::admitted);
  EXPECT_EQ(probe(throttle, "account1", "10.0.9.9", after + 5min), Admission::admitted);
  // The owner getting in does not reset the count of the others' guesses.
  LoginThrottle fresh;
  for (int i = 0; i < 99; ++i) fail(fresh, "account1", "10.0.2." + std::to_string(i % 33), t0);
  ASSERT_EQ(fresh.begin("account1", "10.0.3.1", t0), Admission::admitted);
  fresh.end("account1", "10.0.3.1", Outcome::succeeded, t0);
  fail(fresh, "account1", "10.0.2.200", t0);
  EXPECT_EQ(probe(fresh, "account1", "10.0.3.1", t0), Admission::locked);
}

TEST(ServerLoginThrottle, FailuresOutsideTheWindowDoNotAddUp) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  // Ten failures are twice what locks an account, but they lie 20 s apart. The check inside fail
  // also shows that each attempt on the way was admitted, the last at 180 s.
  for (int i = 0; i < 10; ++i) fail(throttle, "account1", "10.0.0.1", t0 + i * 20s);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0 + 200s), Admission::admitted);
}

TEST(ServerLoginThrottle, SuccessClearsTheCount) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 4; ++i) fail(throttle, "account1", "10.0.0.1", t0);
  ASSERT_EQ(throttle.begin("account1", "10.0.0.1", t0), Admission::admitted);
  throttle.end("account1", "10.0.0.1", Outcome::succeeded, t0);
  // The fifth failure in all but the first since the success; had the count been kept, the account
  // would now be locked.
  fail(throttle, "account1", "10.0.0.1", t0);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0), Admission::admitted);
}

TEST(ServerLoginThrottle, AttemptsInFlightCountAgainstThePolicy) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  // One attempt per account at a time, from wherever it comes.
  ASSERT_EQ(throttle.begin("account1", "10.0.0.1", t0), Admission::admitted);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0), Admission::busy);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.7", t0), Admission::busy);
  EXPECT_EQ(probe(throttle, "account2", "10.0.0.1", t0), Admission::admitted);
  throttle.end("account1", "10.0.0.1", Outcome::failed, t0);

  // Four failures and one attempt in flight from one address are five: its next guess waits
  // for the outcome, and is locked out by it.
  for (int i = 0; i < 3; ++i) fail(throttle, "account1", "10.0.0.1", t0);
  ASSERT_EQ(throttle.begin("account1", "10.0.0.1", t0), Admission::admitted);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0), Admission::locked);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.2", t0), Admission::busy);
  throttle.end("account1", "10.0.0.1", Outcome::failed, t0);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.1", t0 + 29s), Admission::locked);
  EXPECT_EQ(probe(throttle, "account1", "10.0.0.2", t0 + 1s), Admission::admitted);

  // An abandoned attempt is no failure.
  ASSERT_EQ(throttle.begin("account3", "10.0.0.1", t0), Admission::admitted);
  throttle.end("account3", "10.0.0.1", Outcome::abandoned, t0);
  for (int i = 0; i < 4; ++i) fail(throttle, "account3", "10.0.0.3", t0);
  EXPECT_EQ(probe(throttle, "account3", "10.0.0.3", t0), Admission::admitted);
}

TEST(ServerLoginThrottle, ManyAccountsFromOneAddressLockTheAddress) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  // Each account fails once, far below its own limit, so only the address can be what locks. The
  // probes use an unused account for the same reason.
  for (int i = 0; i < 20; ++i) fail(throttle, "account" + std::to_string(i), "10.0.0.9", t0);
  EXPECT_EQ(probe(throttle, "fresh-account", "10.0.0.9", t0), Admission::locked);
  EXPECT_EQ(probe(throttle, "fresh-account", "10.0.0.8", t0), Admission::admitted);

  // The same in parallel: twenty guesses in flight from one address hold back the next one.
  for (int i = 0; i < 20; ++i) {
    // None of these is ended, so the address reaches twenty with no failure recorded.
    ASSERT_EQ(throttle.begin("other" + std::to_string(i), "10.0.0.5", t0), Admission::admitted);
  }
  EXPECT_EQ(probe(throttle, "fresh-account", "10.0.0.5", t0), Admission::locked);
}

TEST(ServerLoginThrottle, StaleEntriesAreSweptAway) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::now();
  ASSERT_EQ(throttle.begin("pending", "10.0.0.3", t0), Admission::admitted);
  for (int i = 0; i < 10000; ++i) {
    fail(throttle, "a" + std::to_string(i),
         "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), t0);
  }
  fail(throttle, "late", "10.0.0.2", t0 + 11min);
  EXPECT_LT(throttle.tracked(), 5000u);
  // An attempt still in flight is not forgotten.
  EXPECT_EQ(probe(throttle, "pending", "10.0.0.4", t0 + 11min), Admission::busy);
}

}  // namespace
}  // namespace quendrith::server
