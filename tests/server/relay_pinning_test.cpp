// The position relay pins a player's stream to the port of its first report after login, so
// that another port of the same address cannot take the stream over.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "protocol/position.hpp"
#include "relay_table.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;
using asio::ip::udp;

const RelayTable::MapIndex kNoMap;

udp::endpoint at(unsigned short port) {
  return udp::endpoint(asio::ip::make_address("127.0.0.1"), port);
}

std::set<udp::endpoint> receivers(const std::vector<RelayTable::Outgoing>& out) {
  std::set<udp::endpoint> all;
  for (const auto& o : out) all.insert(o.receivers.begin(), o.receivers.end());
  return all;
}

// Records (nickname lines) each receiver gets in one tick.
std::size_t records_to(const std::vector<RelayTable::Outgoing>& out, const udp::endpoint& who) {
  std::size_t n = 0;
  for (const auto& o : out) {
    if (std::find(o.receivers.begin(), o.receivers.end(), who) == o.receivers.end()) continue;
    n += q::protocol::ReadPositionRecords(o.records.payload).size();
  }
  return n;
}

TEST(ServerRelayPinning, APlayerKeepsTheEndpointOfItsFirstReportAfterLogin) {
  RelayTable::Settings settings;             // rebind after 3 s, a full set every 10 s at most
  settings.refresh = std::chrono::hours(1);  // only moves and full sets go out
  RelayTable table{settings};
  const auto t0 = RelayTable::Clock::now();
  for (int i = 0; i < 5; ++i) {
    table.report("路人" + std::to_string(i), at(static_cast<unsigned short>(5000 + i)),
                 {9.00, 9.00, 0.00}, kNoMap, t0, 100 + i);
  }
  ASSERT_TRUE(table.report("甲", at(1001), {1.00, 1.00, 0.00}, kNoMap, t0, 1));
  table.tick(t0);

  const struct {
    const char* name;
    RelayTable::Clock::duration after;
    unsigned short port;
    std::uint64_t login;
    RelayTable::Place position;
    bool believed;
    std::size_t records;  // what the port gets at the next tick
  } steps[] = {
      {"another port while the first one speaks", 100ms, 2001, 1, {1, 1, 0}, false, 0},
      {"the first port again", 1s, 1001, 1, {1, 1, 0}, true, 0},
      {"another port 2 s later", 3s, 2001, 1, {1, 1, 0}, false, 0},
      // Its own move comes back to it; the last full set was 4 s ago, too recent for another.
      {"another port, the first silent for 3 s", 4s, 2001, 1, {2, 1, 0}, true, 1},
      {"the first port is the stranger now", 4100ms, 1001, 1, {3, 1, 0}, false, 0},
      {"a third port, 10 s after the last full set", 10s, 3001, 1, {2, 1, 0}, true, 6},
      {"a new login pins at once", 10100ms, 4001, 2, {2, 1, 0}, true, 6},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(table.report("甲", at(s.port), s.position, kNoMap, t0 + s.after, s.login), s.believed)
        << s.name;
    const auto out = table.tick(t0 + s.after).all();
    EXPECT_EQ(records_to(out, at(s.port)), s.records) << s.name;
    for (const unsigned short other : {1001, 2001, 3001, 4001}) {
      if (other != s.port || !s.believed) {
        EXPECT_EQ(receivers(out).count(at(other)), 0u) << s.name << ": port " << other;
      }
    }
  }
}

}  // namespace
}  // namespace quendrith::server

namespace quendrith::testkit {
namespace {

using namespace std::chrono_literals;

std::string report(const std::string& nickname, const std::string& position) {
  return nickname + "\n" + position + "\n2024/5/1 10:00:00";
}

// Positions of `nickname` in what `peer` hears within `window`.
std::set<std::string> positions_heard(UdpPeer& peer, const std::string& nickname,
                                      std::chrono::milliseconds window) {
  std::set<std::string> seen;
  for (const auto& d : peer.receive_for(window)) {
    std::istringstream in(d);
    std::string line, last;
    int index = 0;
    for (std::string l; std::getline(in, l);) {
      if (l.empty()) continue;
      if (index % 3 == 0) last = l;
      if (index % 3 == 1 && last == nickname) seen.insert(l);
      ++index;
    }
  }
  return seen;
}

TEST(ServerRelayPinning, AnotherPortOfThePlayersAddressCannotTakeItsStream) {
  TempDir dir;
  const auto players = seed_accounts(dir.file("accounts.db"), 2);
  ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                       {"--relay-rebind-after", "0.5"});
  auto log_in = [&](const SeedAccount& who) {
    GameClient link(server.game_port());
    EXPECT_EQ(link.request("0\n1\n" + who.account + "\n" + who.password), "0\n5\n" + who.nickname);
    return link;
  };
  const auto& victim = players[0];
  const auto& observer = players[1];
  GameClient victim_link = log_in(victim);
  GameClient observer_link = log_in(observer);
  UdpPeer victim_udp, observer_udp, neighbour_udp;  // all on 127.0.0.1, each its own port
  const auto relay = server.relay_port();

  victim_udp.send_to(relay, report(victim.nickname, "(1.00, 2.00, 0.00)"));
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(50ms);
    victim_udp.send_to(relay, report(victim.nickname, "(1.00, 2.00, 0.00)"));
    neighbour_udp.send_to(relay, report(victim.nickname, "(66.00, 66.00, 0.00)"));
    observer_udp.send_to(relay, report(observer.nickname, "(5.00, 5.00, 0.00)"));
  }
  EXPECT_EQ(positions_heard(observer_udp, victim.nickname, 800ms),
            std::set<std::string>{"1.00,2.00,0.00"});
  EXPECT_FALSE(neighbour_udp.receive(0ms));
  EXPECT_FALSE(victim_udp.receive_for(0ms).empty());

  // The victim's NAT moves it to a new port after a pause: the stream follows it there.
  std::this_thread::sleep_for(600ms);
  UdpPeer rebound;
  victim_udp.receive_for(0ms);
  for (int i = 0; i < 4; ++i) {
    rebound.send_to(relay, report(victim.nickname, "(3.00, 2.00, 0.00)"));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_FALSE(rebound.receive_for(300ms).empty());
  EXPECT_TRUE(victim_udp.receive_for(0ms).empty());
  EXPECT_TRUE(positions_heard(observer_udp, victim.nickname, 500ms).count("3.00,2.00,0.00"));
  EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace quendrith::testkit
