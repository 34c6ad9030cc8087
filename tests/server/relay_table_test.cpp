/*
 * Feeds reports into a RelayTable held in the test process and checks what each tick sends out,
 * with no sockets and no server. Time is an argument of report, tick and sweep, so a test moves
 * the clock by adding to t0 and never sleeps. What a tick returns goes through deliveries(), which
 * turns groups of receivers and datagrams into one map of nickname to position for each endpoint.
 * The order of calls matters: reports change the table, and the next tick shows their effect.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "relay_table.hpp"

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;
using asio::ip::udp;

udp::endpoint at(unsigned short port) {
  return udp::endpoint(asio::ip::make_address("127.0.0.1"), port);
}

// What each endpoint receives in one tick: nickname -> position, over all its datagrams.
std::map<udp::endpoint, std::map<std::string, std::string>> deliveries(
    const std::vector<RelayTable::Outgoing>& out) {
  // A receiver gets an entry as soon as an Outgoing lists it, even with no datagrams, so an empty
  // result means that the tick addressed nobody.
  std::map<udp::endpoint, std::map<std::string, std::string>> got;
  for (const auto& o : out) {
    for (const auto& receiver : o.receivers) {
      auto& seen = got[receiver];
      for (const auto& d : o.datagrams) {
        std::vector<std::string> lines;
        std::size_t begin = 0;
        // Only text ended by a line feed becomes a line, so a record whose last line feed is
        // missing comes out short and fails the check on multiples of three.
        for (std::size_t end; (end = d.find('\n', begin)) != std::string::npos; begin = end + 1) {
          lines.push_back(d.substr(begin, end - begin));
        }
        EXPECT_EQ(lines.size() % 3, 0u);
        // A nickname sent twice to one receiver collapses into one entry and the later position
        // wins. The sizes compared below therefore count distinct players, not records.
        for (std::size_t i = 0; i + 2 < lines.size(); i += 3) seen[lines[i]] = lines[i + 1];
      }
    }
  }
  return got;
}

// A default-constructed index stands for a player who is on no map.
const RelayTable::MapIndex kNoMap;
const auto kTrustAll = [](const std::string&, const udp::endpoint&) { return true; };

// googletest builds a new fixture for each test, so every test starts with an empty table, default
// settings and its own t0.
class ServerRelayTable : public testing::Test {
 protected:
  RelayTable table{RelayTable::Settings{}};
  RelayTable::Clock::time_point t0 = RelayTable::Clock::now();
};

TEST_F(ServerRelayTable, NewcomersGetEverythingThenOnlyWhatMoved) {
  table.report("甲", at(1001), "1.00,1.00,0.00", kNoMap, t0);
  table.report("乙", at(1002), "2.00,2.00,0.00", kNoMap, t0);
  auto got = deliveries(table.tick(t0));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[at(1001)].size(), 2u);  // own record included: the client skips it
  // The subscript creates missing entries, so an absent record reads as an empty position and
  // fails the comparison instead of crashing.
  EXPECT_EQ(got[at(1002)]["甲"], "1.00,1.00,0.00");

  // Nothing moved and nothing is due for a refresh yet.
  table.report("甲", at(1001), "1.00,1.00,0.00", kNoMap, t0 + 100ms);
  EXPECT_TRUE(deliveries(table.tick(t0 + 100ms)).empty());

  // Only 乙 moves, so both clients get that single record, the mover included.
  table.report("乙", at(1002), "2.50,2.00,0.00", kNoMap, t0 + 200ms);
  got = deliveries(table.tick(t0 + 200ms));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[at(1001)], (std::map<std::string, std::string>{{"乙", "2.50,2.00,0.00"}}));
  EXPECT_EQ(got[at(1002)], got[at(1001)]);
}

TEST_F(ServerRelayTable, StandingPlayersAreRepeatedEverySecond) {
  table.report("甲", at(1001), "1.00,1.00,0.00", kNoMap, t0);
  table.tick(t0);
  // The ticks at 100 to 900 ms must stay silent although a report arrives before each: an
  // unchanged position is no reason to send. The tick at 1000 ms then repeats the record without a
  // new report.
  for (auto t = t0 + 100ms; t < t0 + 1000ms; t += 100ms) {
    table.report("甲", at(1001), "1.00,1.00,0.00", kNoMap, t);
    EXPECT_TRUE(table.tick(t).empty());
  }
  EXPECT_EQ(deliveries(table.tick(t0 + 1000ms))[at(1001)].count("甲"), 1u);
}

TEST_F(ServerRelayTable, ForgetsSilentAndUntrustedPlayers) {
  table.report("甲", at(1001), "1.00,1.00,0.00", kNoMap, t0);
  table.report("乙", at(1002), "2.00,2.00,0.00", kNoMap, t0);
  table.report("丙", at(1003), "3.00,3.00,0.00", kNoMap, t0);
  table.report("乙", at(1002), "2.00,2.00,0.00", kNoMap, t0 + 9s);
  table.report("丙", at(1003), "3.00,3.00,0.00", kNoMap, t0 + 9s);
  // At 9999 ms 甲 is still kept and at exactly 10 s it is dropped, so the limit itself counts as
  // too long. The other two reported at 9 s and have been silent for only one second.
  table.sweep(t0 + 9999ms, kTrustAll);
  EXPECT_EQ(table.size(), 3u);
  table.sweep(t0 + 10s, kTrustAll);  // 甲 has been silent for 10 s
  EXPECT_EQ(table.size(), 2u);
  // The callback is asked about players who are not silent too; a false answer removes them at
  // once.
  table.sweep(t0 + 10s, [](const std::string& nickname, const udp::endpoint&) {
    return nickname != "丙";  // logged out
  });
  EXPECT_EQ(table.size(), 1u);
  const auto got = deliveries(table.tick(t0 + 10s));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.begin()->first, at(1002));
  EXPECT_EQ(got.begin()->second.count("甲"), 0u);
}

TEST_F(ServerRelayTable, NewPortCountsAsNewcomer) {
  table.report("甲", at(1001), "1.00,1.00,0.00", kNoMap, t0);
  table.report("乙", at(1002), "2.00,2.00,0.00", kNoMap, t0);
  table.tick(t0);
  table.report("甲", at(2001), "1.00,1.00,0.00", kNoMap,
               t0 + 10s);  // its NAT moved it, after a pause
  auto got = deliveries(table.tick(t0 + 10s));
  // 乙 has not moved since the first tick, yet the new port gets both records, while the old port
  // is no longer a receiver.
  EXPECT_EQ(got[at(2001)].size(), 2u);
  EXPECT_EQ(got.count(at(1001)), 0u);
}

TEST_F(ServerRelayTable, ManyPlayersSpreadOverBoundedDatagrams) {
  for (int i = 0; i < 300; ++i) {
    table.report("玩家" + std::to_string(i), at(static_cast<unsigned short>(3000 + i)),
                 "123.45,-678.90,0.00", kNoMap, t0);
  }
  const auto out = table.tick(t0);
  ASSERT_EQ(out.size(), 1u);
  // All 300 are newcomers on the same (absent) map, so they share one set of datagrams instead of
  // getting a copy built for each.
  EXPECT_EQ(out[0].receivers.size(), 300u);
  // In UTF-8 the nicknames take 7 to 9 bytes and the position 19. With three line feeds a record,
  // that is at least 9190 bytes for 300 players, which needs eight datagrams or more at 1200 bytes
  // each.
  EXPECT_GT(out[0].datagrams.size(), 5u);
  for (const auto& d : out[0].datagrams) EXPECT_LE(d.size(), 1200u);
  EXPECT_EQ(deliveries(out)[at(3000)].size(), 300u);
}

// Interest by map: each client hears exactly the players on its own map, those on no map hear
// one another, and every group's records stay within the datagram bound.
TEST_F(ServerRelayTable, EachClientHearsOnlyItsOwnMap) {
  struct Group {
    RelayTable::MapIndex map;
    int players;
  };
  // The ports run on across the groups: 3000 to 3149 are on map 0, 3150 to 3269 on map 1, 3270 is
  // alone on map 3, and 3271 to 3310 are on no map. Index 2 is left out, so the indices in use
  // have a gap.
  const std::vector<Group> groups = {{0, 150}, {1, 120}, {3, 1}, {kNoMap, 40}};
  std::map<std::string, RelayTable::MapIndex> map_of;
  std::map<udp::endpoint, RelayTable::MapIndex> map_at;
  unsigned short port = 3000;
  for (const auto& g : groups) {
    for (int i = 0; i < g.players; ++i, ++port) {
      const std::string nickname = "玩家" + std::to_string(port);
      table.report(nickname, at(port), "12.50,-3.25,0.00", g.map, t0);
      map_of[nickname] = g.map;
      map_at[at(port)] = g.map;
    }
  }
  const auto out = table.tick(t0);
  for (const auto& o : out) {
    for (const auto& d : o.datagrams) EXPECT_LE(d.size(), 1200u);
  }
  const auto got = deliveries(out);
  // Equal sizes mean that nobody is left out, not even the lone player on map 3, who hears just
  // its own record.
  ASSERT_EQ(got.size(), map_at.size());
  for (const auto& [receiver, heard] : got) {
    std::set<std::string> expected;
    for (const auto& [nickname, map] : map_of) {
      // Two kNoMap values compare equal, so players on no map are expected to hear one another.
      if (map == map_at[receiver]) expected.insert(nickname);
    }
    std::set<std::string> names;
    for (const auto& item : heard) names.insert(item.first);
    EXPECT_EQ(names, expected) << "receiver on port " << receiver.port();
  }
}

TEST_F(ServerRelayTable, PlayerChangingMapsIsHeardOnlyOnTheNewOne) {
  table.report("甲", at(1001), "10.00,10.00,0.00", 0, t0);
  table.report("乙", at(1002), "20.00,10.00,0.00", 0, t0);
  table.report("丙", at(1003), "80.00,10.00,0.00", 1, t0);
  table.tick(t0);

  // 甲 walks through the exit: the new map hears it at once, and it hears the new map whole.
  table.report("甲", at(1001), "75.00,12.00,0.00", 1, t0 + 100ms);
  auto got = deliveries(table.tick(t0 + 100ms));
  // 丙 stands still and already knows its own position, so it hears the arrival alone, whereas 甲 is
  // sent the standing 丙 as well.
  EXPECT_EQ(got[at(1003)], (std::map<std::string, std::string>{{"甲", "75.00,12.00,0.00"}}));
  EXPECT_EQ(got[at(1001)], (std::map<std::string, std::string>{{"甲", "75.00,12.00,0.00"},
                                                               {"丙", "80.00,10.00,0.00"}}));
  EXPECT_EQ(got.count(at(1002)), 0u);

  // From then on the old map never hears of it, moving or standing, nor it of the old map.
  for (auto t = t0 + 200ms; t <= t0 + 2500ms; t += 100ms) {
    // The position advances by one each tick, from 77 at 200 ms to 100 at 2500 ms, so 丙 must hear
    // 甲 every time. The run lasts over two seconds so that the one-second repeats of standing
    // players are covered too.
    const double x = 75 + static_cast<double>((t - t0) / 100ms);
    table.report("甲", at(1001), std::to_string(static_cast<int>(x)) + ".00,12.00,0.00", 1, t);
    table.report("乙", at(1002), "20.00,10.00,0.00", 0, t);
    table.report("丙", at(1003), "80.00,10.00,0.00", 1, t);
    got = deliveries(table.tick(t));
    EXPECT_EQ(got[at(1002)].count("甲"), 0u);
    EXPECT_EQ(got[at(1001)].count("乙"), 0u);
    EXPECT_EQ(got[at(1003)].count("甲"), 1u);
  }

  // Stepping between maps leaves both behind.
  table.report("甲", at(1001), "65.00,12.00,0.00", kNoMap, t0 + 2600ms);
  got = deliveries(table.tick(t0 + 2600ms));
  EXPECT_EQ(got[at(1001)], (std::map<std::string, std::string>{{"甲", "65.00,12.00,0.00"}}));
  EXPECT_EQ(got.count(at(1003)), 0u);
}

}  // namespace
}  // namespace quendrith::server
