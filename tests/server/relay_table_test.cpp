#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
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
  std::map<udp::endpoint, std::map<std::string, std::string>> got;
  for (const auto& o : out) {
    for (const auto& receiver : o.receivers) {
      auto& seen = got[receiver];
      for (std::size_t i = 0; i < o.records.count(); ++i) {
        const std::string_view d = o.records.datagram(i);
        std::vector<std::string_view> lines;
        std::size_t begin = 0;
        for (std::size_t end; (end = d.find('\n', begin)) != std::string::npos; begin = end + 1) {
          if (end > begin) lines.push_back(d.substr(begin, end - begin));
        }
        EXPECT_EQ(lines.size() % 3, 0u);
        for (std::size_t j = 0; j + 2 < lines.size(); j += 3) {
          seen[std::string(lines[j])] = std::string(lines[j + 1]);
        }
      }
    }
  }
  return got;
}

std::map<udp::endpoint, std::map<std::string, std::string>> deliveries(
    const RelayTable::Tick& tick) {
  return deliveries(tick.all());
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
  table.report("甲", at(1001), {1.00, 1.00, 0.00}, kNoMap, t0);
  table.report("乙", at(1002), {2.00, 2.00, 0.00}, kNoMap, t0);
  auto got = deliveries(table.tick(t0));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[at(1001)].size(), 2u);  // own record included: the client skips it
  EXPECT_EQ(got[at(1002)]["甲"], "1.00,1.00,0.00");

  // Nothing moved and nothing is due for a refresh yet.
  table.report("甲", at(1001), {1.00, 1.00, 0.00}, kNoMap, t0 + 100ms);
  EXPECT_TRUE(deliveries(table.tick(t0 + 100ms)).empty());

  table.report("乙", at(1002), {2.50, 2.00, 0.00}, kNoMap, t0 + 200ms);
  got = deliveries(table.tick(t0 + 200ms));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[at(1001)], (std::map<std::string, std::string>{{"乙", "2.50,2.00,0.00"}}));
  EXPECT_EQ(got[at(1002)], got[at(1001)]);
}

TEST_F(ServerRelayTable, StandingPlayersAreRepeatedEverySecond) {
  table.report("甲", at(1001), {1.00, 1.00, 0.00}, kNoMap, t0);
  table.tick(t0);
  for (auto t = t0 + 100ms; t < t0 + 1000ms; t += 100ms) {
    table.report("甲", at(1001), {1.00, 1.00, 0.00}, kNoMap, t);
    EXPECT_TRUE(table.tick(t).all().empty());
  }
  EXPECT_EQ(deliveries(table.tick(t0 + 1000ms))[at(1001)].count("甲"), 1u);
}

TEST_F(ServerRelayTable, ForgetsSilentAndUntrustedPlayers) {
  table.report("甲", at(1001), {1.00, 1.00, 0.00}, kNoMap, t0);
  table.report("乙", at(1002), {2.00, 2.00, 0.00}, kNoMap, t0);
  table.report("丙", at(1003), {3.00, 3.00, 0.00}, kNoMap, t0);
  table.report("乙", at(1002), {2.00, 2.00, 0.00}, kNoMap, t0 + 9s);
  table.report("丙", at(1003), {3.00, 3.00, 0.00}, kNoMap, t0 + 9s);
  table.sweep(t0 + 9999ms, kTrustAll);
  EXPECT_EQ(table.size(), 3u);
  table.sweep(t0 + 10s, kTrustAll);  // 甲 has been silent for 10 s
  EXPECT_EQ(table.size(), 2u);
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
  table.report("甲", at(1001), {1.00, 1.00, 0.00}, kNoMap, t0);
  table.report("乙", at(1002), {2.00, 2.00, 0.00}, kNoMap, t0);
  table.tick(t0);
  table.report("甲", at(2001), {1.00, 1.00, 0.00}, kNoMap,
               t0 + 10s);  // its NAT moved it, after a pause
  auto got = deliveries(table.tick(t0 + 10s));
  EXPECT_EQ(got[at(2001)].size(), 2u);
  EXPECT_EQ(got.count(at(1001)), 0u);
}

TEST_F(ServerRelayTable, ManyPlayersSpreadOverBoundedDatagrams) {
  for (int i = 0; i < 300; ++i) {
    table.report("玩家" + std::to_string(i), at(static_cast<unsigned short>(3000 + i)),
                 {123.45, -678.90, 0.00}, kNoMap, t0);
  }
  const auto out = table.tick(t0).all();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].receivers.size(), 300u);
  EXPECT_GT(out[0].records.count(), 5u);
  EXPECT_LE(out[0].records.segment, 1200u);
  EXPECT_EQ(deliveries(out)[at(3000)].size(), 300u);
}

// Interest by map: each client hears exactly the players on its own map, those on no map hear
// one another, and every group's records stay within the datagram bound.
TEST_F(ServerRelayTable, EachClientHearsOnlyItsOwnMap) {
  struct Group {
    RelayTable::MapIndex map;
    int players;
  };
  const std::vector<Group> groups = {{0, 150}, {1, 120}, {3, 1}, {kNoMap, 40}};
  std::map<std::string, RelayTable::MapIndex> map_of;
  std::map<udp::endpoint, RelayTable::MapIndex> map_at;
  unsigned short port = 3000;
  for (const auto& g : groups) {
    for (int i = 0; i < g.players; ++i, ++port) {
      const std::string nickname = "玩家" + std::to_string(port);
      table.report(nickname, at(port), {12.50, -3.25, 0.00}, g.map, t0);
      map_of[nickname] = g.map;
      map_at[at(port)] = g.map;
    }
  }
  const auto out = table.tick(t0).all();
  for (const auto& o : out) EXPECT_LE(o.records.segment, 1200u);
  const auto got = deliveries(out);
  ASSERT_EQ(got.size(), map_at.size());
  for (const auto& [receiver, heard] : got) {
    std::set<std::string> expected;
    for (const auto& [nickname, map] : map_of) {
      if (map == map_at[receiver]) expected.insert(nickname);
    }
    std::set<std::string> names;
    for (const auto& item : heard) names.insert(item.first);
    EXPECT_EQ(names, expected) << "receiver on port " << receiver.port();
  }
}

TEST_F(ServerRelayTable, PlayerChangingMapsIsHeardOnlyOnTheNewOne) {
  table.report("甲", at(1001), {10.00, 10.00, 0.00}, 0, t0);
  table.report("乙", at(1002), {20.00, 10.00, 0.00}, 0, t0);
  table.report("丙", at(1003), {80.00, 10.00, 0.00}, 1, t0);
  table.tick(t0);

  // 甲 walks through the exit: the new map hears it at once, and it hears the new map whole.
  table.report("甲", at(1001), {75.00, 12.00, 0.00}, 1, t0 + 100ms);
  auto got = deliveries(table.tick(t0 + 100ms));
  EXPECT_EQ(got[at(1003)], (std::map<std::string, std::string>{{"甲", "75.00,12.00,0.00"}}));
  EXPECT_EQ(got[at(1001)], (std::map<std::string, std::string>{{"甲", "75.00,12.00,0.00"},
                                                               {"丙", "80.00,10.00,0.00"}}));
  EXPECT_EQ(got.count(at(1002)), 0u);

  // From then on the old map never hears of it, moving or standing, nor it of the old map.
  for (auto t = t0 + 200ms; t <= t0 + 2500ms; t += 100ms) {
    const double x = 75 + 0.25 * static_cast<double>((t - t0) / 100ms);  // stays near 丙
    table.report("甲", at(1001), {x, 12, 0}, 1, t);
    table.report("乙", at(1002), {20.00, 10.00, 0.00}, 0, t);
    table.report("丙", at(1003), {80.00, 10.00, 0.00}, 1, t);
    got = deliveries(table.tick(t));
    EXPECT_EQ(got[at(1002)].count("甲"), 0u);
    EXPECT_EQ(got[at(1001)].count("乙"), 0u);
    EXPECT_EQ(got[at(1003)].count("甲"), 1u);
  }

  // Stepping between maps leaves both behind.
  table.report("甲", at(1001), {65.00, 12.00, 0.00}, kNoMap, t0 + 2600ms);
  got = deliveries(table.tick(t0 + 2600ms));
  EXPECT_EQ(got[at(1001)], (std::map<std::string, std::string>{{"甲", "65.00,12.00,0.00"}}));
  EXPECT_EQ(got.count(at(1003)), 0u);
}

// Interest by distance: a mover is heard at every tick within the near rectangle (edges
// included) and once a second beyond it; without a near distance the whole map is near.
TEST(ServerRelayDistance, NearMoversEveryTickOthersOnceASecond) {
  struct Case {
    const char* name;
    double dx, dy;  // the mover from the listener
    double sx, sy;  // the mover's step, back and forth along the edge
    bool distance;  // off: the whole map is near
    int heard;      // of 20 ticks
  } cases[] = {
      {"close by", 3, -2, 0.5, 0, true, 20},
      {"on the side edge", 15, 0, 0, 0.5, true, 20},
      {"just past the side edge", 15.01, 0, 0, 0.5, true, 2},
      {"on the top edge", 0, 10.625, 0.5, 0, true, 20},
      {"just past the top edge", 0, 10.64, 0.5, 0, true, 2},
      {"on the opposite corner", -15, -10.625, 0, 0.5, true, 20},
      {"across the map", 30, 18, 0.5, 0, true, 2},
      {"across the map, distance off", 30, 18, 0.5, 0, false, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayTable::Settings settings;
    if (!c.distance) settings.near_x = 0;
    RelayTable table(settings);
    const auto t0 = RelayTable::Clock::now();
    const RelayTable::Place listener{2, 2, 0};
    table.report("听", at(1001), listener, 0, t0);
    table.report("走", at(1002), {2 + c.dx, 2 + c.dy, 0}, 0, t0);
    table.tick(t0);  // both newcomers: everything
    int heard = 0;
    for (int i = 1; i <= 20; ++i) {
      const auto t = t0 + i * 100ms;
      const double step = i % 2;
      table.report("听", at(1001), listener, 0, t);
      table.report("走", at(1002), {2 + c.dx + step * c.sx, 2 + c.dy + step * c.sy, 0}, 0, t);
      heard += static_cast<int>(deliveries(table.tick(t))[at(1001)].count("走"));
    }
    EXPECT_EQ(heard, c.heard);
  }
}

// Many players on one map, half of them moving: every client hears the movers within the near
// rectangle around it, as a plain search over all players finds them, plus the same few
// refreshes as every other client; a newcomer hears the whole map at once, and every client
// hears the whole map within a second, the refreshes spread over its ticks.
TEST(ServerRelayDistance, NearSetsMatchASearchOverAllPlayers) {
  RelayTable table{RelayTable::Settings{}};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(0, 60), up(0, 40);
  constexpr int kPlayers = 400;
  std::vector<RelayTable::Place> places;
  const auto t0 = RelayTable::Clock::now();
  auto name = [](int i) { return "玩家" + std::to_string(i); };
  auto port = [](int i) { return at(static_cast<unsigned short>(3000 + i)); };
  auto on_grid = [](double v) { return std::round(v * 100) / 100; };
  for (int i = 0; i < kPlayers; ++i) {
    places.push_back({on_grid(across(random)), on_grid(up(random)), 0});
    table.report(name(i), port(i), places.back(), 0, t0);
  }
  auto got = deliveries(table.tick(t0));
  for (int i = 0; i < kPlayers; ++i) ASSERT_EQ(got[port(i)].size(), kPlayers + 0u);

  std::vector<std::set<std::string>> heard_in_a_second(kPlayers);
  std::size_t largest_refresh = 0;
  for (int tick = 1; tick <= 10; ++tick) {
    const auto t = t0 + tick * 100ms;
    std::vector<bool> moved(kPlayers, false);
    for (int i = 0; i < kPlayers; ++i) {
      if ((i + tick) % 2 == 0) {
        places[i].x = on_grid(across(random));
        moved[i] = true;
      }
      table.report(name(i), port(i), places[i], 0, t);
    }
    got = deliveries(table.tick(t));
    std::vector<std::set<std::string>> near(kPlayers), extra(kPlayers);
    std::set<std::string> refreshed;  // the same for every client
    for (int r = 0; r < kPlayers; ++r) {
      for (int p = 0; p < kPlayers; ++p) {
        if (moved[p] && std::abs(places[p].x - places[r].x) <= kNearHalfWidth &&
            std::abs(places[p].y - places[r].y) <= kNearHalfHeight) {
          near[r].insert(name(p));
        }
      }
      for (const auto& [nickname, position] : got[port(r)]) {
        heard_in_a_second[r].insert(nickname);
        if (!near[r].count(nickname)) extra[r].insert(nickname);
      }
      for (const auto& n : near[r]) {
        ASSERT_TRUE(got[port(r)].count(n)) << "receiver " << r << " missed " << n;
      }
      refreshed.insert(extra[r].begin(), extra[r].end());
    }
    largest_refresh = std::max(largest_refresh, refreshed.size());
    // Movers near a client may be in the refresh too; nobody else may be.
    for (int r = 0; r < kPlayers; ++r) {
      std::set<std::string> expected;
      for (const auto& n : refreshed) {
        if (!near[r].count(n)) expected.insert(n);
      }
      ASSERT_EQ(extra[r], expected) << "receiver " << r << " at tick " << tick;
    }
  }
  for (int r = 0; r < kPlayers; ++r) ASSERT_EQ(heard_in_a_second[r].size(), kPlayers + 0u);
  EXPECT_LT(largest_refresh, kPlayers / 4u);  // spread, not all in one tick
}

}  // namespace
}  // namespace quendrith::server
