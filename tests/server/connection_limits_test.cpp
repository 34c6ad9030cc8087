/*
 * Checks the server's admission rules as plain functions and small counters: grouping peers by
 * host, expiring slow connections, choosing whom to evict or drop, and refusing jobs beyond a
 * bound. Times are offsets from one reading of the clock, so nothing here sleeps. The job queue
 * test is one long script: each push, pop, cancel and finish depends on the occupancy left by the
 * steps before it, so they cannot be reordered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection_limits.hpp"
#include "job_queue.hpp"

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;
using Clock = ConnectionLimits::Clock;

TEST(ServerConnectionLimits, HostsAreAddressesOrIpv6Networks) {
  const auto host = [](const char* text) {
    return host_of(asio::ip::make_address(text)).to_string();
  };
  EXPECT_EQ(host("127.0.0.7"), "127.0.0.7");
  EXPECT_EQ(host("2001:db8:1:2:aaaa:bbbb:cccc:dddd"), "2001:db8:1:2::");
  EXPECT_EQ(host("2001:db8:1:2::1"), host("2001:db8:1:2:ffff::9"));  // one host's /64
  EXPECT_NE(host("2001:db8:1:2::1"), host("2001:db8:1:3::1"));

  HostCounts counts;
  const auto a = asio::ip::make_address("10.0.0.1");
  counts.add(a);
  counts.add(a);
  // The address was added twice, so one removal must leave a count of 1 rather than forget the
  // host.
  counts.remove(a);
  EXPECT_EQ(counts.count(a), 1u);
  counts.remove(a);
  counts.remove(a);  // one too many does no harm
  EXPECT_EQ(counts.count(a), 0u);
  // An address whose count is back at zero must no longer be counted as a host.
  EXPECT_EQ(counts.hosts(), 0u);
}

TEST(ServerConnectionLimits, SlowConnectionsExpire) {
  ConnectionLimits limits;
  limits.sign_in_timeout = 300s;
  limits.message_timeout = 10s;
  const auto t0 = Clock::now();
  const struct {
    const char* name;
    bool logged_in;
    std::optional<Clock::time_point> partial_since;
    // Measured from t0, where the connection starts; partial_since is on the same clock, so 3600 s
    // less 3591 s is a message 9 s old.
    Clock::duration age;
    Expiry expected;
  } cases[] = {
      {"fresh", false, std::nullopt, 299s, Expiry::none},
      {"never logged in", false, std::nullopt, 300s, Expiry::sign_in},
      {"logged in and quiet for long", true, std::nullopt, 3600s, Expiry::none},
      {"a message begun 9 s ago", true, t0 + 3591s, 3600s, Expiry::none},
      {"a message begun 10 s ago", true, t0 + 3590s, 3600s, Expiry::message},
  };
  for (const auto& c : cases) {
    // Both limits are inclusive: 299 s passes and 300 s expires. Once logged in, the sign-in limit
    // no longer applies, whatever the age.
    EXPECT_EQ(expiry(limits, c.logged_in, t0, c.partial_since, t0 + c.age), c.expected) << c.name;
  }
  limits.sign_in_timeout = limits.message_timeout = Clock::duration::zero();  // both off
  EXPECT_EQ(expiry(limits, false, t0, t0, t0 + 24h), Expiry::none);
}

TEST(ServerConnectionLimits, RoomIsMadeAtTheGreediestHost) {
  const auto t0 = Clock::now();
  // Each entry is an id, the connections its host holds and a start time. Ids 2 and 3 tie at five
  // and 3 began 2 s earlier; id 4 is the oldest of all, but its host holds one.
  const std::vector<EvictionCandidate> candidates = {
      {1, 3, t0 + 2s}, {2, 5, t0 + 3s}, {3, 5, t0 + 1s}, {4, 1, t0}};
  EXPECT_EQ(pick_eviction(candidates, 0), 3u);  // the oldest of the host with five
  // The second argument is what the newcomer's host holds. A victim's host must hold strictly
  // more: 5 against 4 evicts, 5 against 5 does not.
  EXPECT_EQ(pick_eviction(candidates, 4), 3u);
  EXPECT_EQ(pick_eviction(candidates, 5), std::nullopt);  // the newcomer's host is as greedy
  EXPECT_EQ(pick_eviction({}, 0), std::nullopt);          // everyone has logged in
}

TEST(ServerConnectionLimits, OverTheBudgetTheGreediestGoFirst) {
  // The amounts add up to 1150. Dropping id 2 leaves 450, enough for a budget of 1000 but not for
  // 300, so id 3 follows and 150 remain.
  const std::vector<OutputHolder> holders = {{1, 100}, {2, 700}, {3, 300}, {4, 50}};
  EXPECT_EQ(pick_over_budget(holders, 1150, 1000), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(pick_over_budget(holders, 1150, 300), (std::vector<std::uint64_t>{2, 3}));
  EXPECT_TRUE(pick_over_budget(holders, 1150, 2000).empty());
}

TEST(ServerJobQueue, BoundedWithAShareForEachHost) {
  // Three jobs may wait in all, and one host may hold two.
  JobQueue queue({3, 2});
  const JobQueue::Job job{[] {}, [] {}};
  const auto a1 = queue.push("a", job);
  const auto a2 = queue.push("a", job);
  EXPECT_EQ(std::get<JobQueue::Refusal>(queue.push("a", job)), JobQueue::Refusal::host_busy);
  ASSERT_TRUE(std::holds_alternative<JobQueue::Ticket>(queue.push("b", job)));
  EXPECT_EQ(std::get<JobQueue::Refusal>(queue.push("c", job)), JobQueue::Refusal::full);

  // Oldest first; a running job still counts against its host, not against the queue.
  auto first = queue.pop();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->ticket, std::get<JobQueue::Ticket>(a1));
  ASSERT_TRUE(std::holds_alternative<JobQueue::Ticket>(queue.push("c", job)));
  // Host a has one job running and one waiting, and three jobs wait in all, so both limits are
  // reached; full is the one reported.
  EXPECT_EQ(std::get<JobQueue::Refusal>(queue.push("a", job)), JobQueue::Refusal::full);

  // A cancelled job frees its place and its host's share at once; one that runs cannot be.
  EXPECT_FALSE(queue.cancel(first->ticket));
  EXPECT_TRUE(queue.cancel(std::get<JobQueue::Ticket>(a2)));
  EXPECT_FALSE(queue.cancel(std::get<JobQueue::Ticket>(a2)));
  EXPECT_TRUE(std::holds_alternative<JobQueue::Ticket>(queue.push("a", job)));
  EXPECT_EQ(std::get<JobQueue::Refusal>(queue.push("a", job)), JobQueue::Refusal::full);
  // The jobs of b, c and a still wait; only the running count and host a's share go down.
  queue.finished(first->host);
  EXPECT_EQ(queue.running(), 0u);
  EXPECT_EQ(queue.waiting(), 3u);
  queue.clear();
  EXPECT_EQ(queue.waiting(), 0u);
  EXPECT_TRUE(std::holds_alternative<JobQueue::Ticket>(queue.push("a", job)));
  // This second push fits only if clear also gave back the share of host a's waiting job.
  EXPECT_TRUE(std::holds_alternative<JobQueue::Ticket>(queue.push("a", job)));
}

}  // namespace
}  // namespace quendrith::server
