// The position relay of the real quendrith-server, with players logged in over TCP.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

// The third line of a record, the time, is dropped because no test here compares it.
struct Record {
  std::string nickname;
  std::string position;
};

// Reads a relay datagram as the client does: non-empty lines in records of three.
std::vector<Record> records_of(const std::string& datagram) {
  std::vector<std::string> lines;
  std::istringstream in(datagram);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  // An EXPECT does not stop the function, so the loop below has its own bound and skips an
  // incomplete record at the end.
  EXPECT_EQ(lines.size() % 3, 0u) << datagram;
  std::vector<Record> out;
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3) out.push_back({lines[i], lines[i + 1]});
  return out;
}

// Builds a report in the form the client sends, with brackets and spaces in the position. The
// relay passes the position on without them: "(1.00, 2.00, 0.00)" is heard as "1.00,2.00,0.00".
std::string report(const std::string& nickname, const std::string& position) {
  return nickname + "\n" + position + "\n2024/5/1 10:00:00";
}

class ServerRelay : public testing::Test {
 protected:
  void start(int players, std::vector<std::string> args = {}) {
    seeded = seed_accounts(db, players);
    server = std::make_unique<ServerProcess>(db, dir.file("server.log"), std::move(args));
  }
  GameClient log_in(const SeedAccount& who, const std::string& local_address = "") {
    GameClient client(server->game_port(), local_address);
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    return client;
  }
  // Everything `peer` hears within `window`, as nickname -> positions seen.
  std::map<std::string, std::set<std::string>> heard(UdpPeer& peer,
                                                     std::chrono::milliseconds window) {
    std::map<std::string, std::set<std::string>> seen;
    for (const auto& d : peer.receive_for(window)) {
      for (const auto& r : records_of(d)) seen[r.nickname].insert(r.position);
    }
    return seen;
  }

  TempDir dir;
  std::string db = dir.file("accounts.db");
  std::vector<SeedAccount> seeded;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(ServerRelay, BelievesOnlyReportsFromTheLoggedInAddress) {
  start(3);
  const auto& victim = seeded[0];
  const auto& observer = seeded[1];
  const auto& remote = seeded[2];  // logged in from 127.0.0.2
  GameClient victim_link = log_in(victim);
  GameClient observer_link = log_in(observer);
  GameClient remote_link = log_in(remote, "127.0.0.2");

  UdpPeer victim_udp("127.0.0.1");
  UdpPeer observer_udp("127.0.0.1");
  UdpPeer remote_udp("127.0.0.2");
  // This peer shares its address with the remote player but reports under the victim's nickname,
  // which is logged in from 127.0.0.1. Only the pairing of nickname and address is wrong, so a
  // check that the address has some login would not be enough.
  UdpPeer attacker_udp("127.0.0.2");
  UdpPeer ghost_udp("127.0.0.1");
  const unsigned short relay = server->relay_port();
  for (int i = 0; i < 5; ++i) {
    victim_udp.send_to(relay, report(victim.nickname, "(1.00, 2.00, 0.00)"));
    observer_udp.send_to(relay, report(observer.nickname, "(5.00, 5.00, 0.00)"));
    remote_udp.send_to(relay, report(remote.nickname, "(3.00, 4.00, 0.00)"));
    attacker_udp.send_to(relay, report(victim.nickname, "(99.00, 99.00, 0.00)"));
    ghost_udp.send_to(relay, report("ghost", "(7.00, 7.00, 0.00)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Standing players are repeated every second, so a window of 1.5 s hears each of them even if
  // the earlier datagrams were missed.
  const auto seen = heard(observer_udp, std::chrono::milliseconds(1500));
  ASSERT_EQ(seen.count(victim.nickname), 1u);
  // Comparing the whole set matters: if a single report of (99.00, 99.00, 0.00) were relayed, the
  // set would hold a second position and the test would fail.
  EXPECT_EQ(seen.at(victim.nickname), std::set<std::string>{"1.00,2.00,0.00"});
  ASSERT_EQ(seen.count(remote.nickname), 1u);
  EXPECT_EQ(seen.at(remote.nickname), std::set<std::string>{"3.00,4.00,0.00"});
  EXPECT_EQ(seen.count("ghost"), 0u);
  // A report that is not believed must not make its sender a receiver either.
  EXPECT_FALSE(attacker_udp.receive(std::chrono::milliseconds(0)));
  EXPECT_FALSE(ghost_udp.receive(std::chrono::milliseconds(0)));
  EXPECT_TRUE(remote_udp.receive(std::chrono::milliseconds(500)));

  // Once the victim's connection is gone, its last position is not relayed any more.
  victim_link = GameClient(server->game_port());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Empties the queue after giving the server 300 ms to notice the closed connection; otherwise
  // records sent before the logout would be counted as later ones.
  observer_udp.receive_for(std::chrono::milliseconds(0));
  // The window is longer than the one-second repeat, so the remote player, who no longer reports,
  // must still turn up. That shows the relay is working and the victim's absence is not mere
  // silence.
  const auto later = heard(observer_udp, std::chrono::milliseconds(1300));
  EXPECT_EQ(later.count(victim.nickname), 0u);
  EXPECT_EQ(later.count(remote.nickname), 1u);
  EXPECT_FALSE(victim_udp.receive_for(std::chrono::milliseconds(0)).empty());  // heard before
}

// Both ways of sending: each client's tick cut by the kernel from one message, and one datagram
// at a time. Either way the client reads whole records from datagrams of at most 1200 bytes,
// all of a tick's but the last filled with line feeds to one length.
TEST_F(ServerRelay, GroupsRecordsIntoBoundedDatagramsFromTheRelayPort) {
  constexpr int kPlayers = 80;
  for (const char* segmentation : {"on", "off"}) {
    SCOPED_TRACE(segmentation);
    server.reset();
    db = dir.file(std::string("accounts-") + segmentation + ".db");
    start(kPlayers, {"--relay-segmentation", segmentation});
    std::vector<GameClient> links;
    std::vector<std::unique_ptr<UdpPeer>> peers;
    for (const auto& who : seeded) {
      links.push_back(log_in(who));
      peers.push_back(std::make_unique<UdpPeer>());
    }
    for (int i = 0; i < kPlayers; ++i) {
      const std::string x = std::to_string(i) + ".25";
      peers[i]->send_to(server->relay_port(),
                        report(seeded[i].nickname, "(" + x + ", -" + x + ", 0.00)"));
    }
    std::map<std::string, std::string> seen;
    std::vector<std::string> datagrams;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (seen.size() < kPlayers && std::chrono::steady_clock::now() < deadline) {
      unsigned short from = 0;
      const auto d = peers[0]->receive(std::chrono::milliseconds(500), &from);
      if (!d) continue;
      datagrams.push_back(*d);
      EXPECT_EQ(from, server->relay_port());
      EXPECT_LE(d->size(), 1200u);
      for (const auto& r : records_of(*d)) seen[r.nickname] = r.position;
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kPlayers));
    ASSERT_GT(datagrams.size(), 1u);
    for (std::size_t i = 0; i + 1 < datagrams.size(); ++i) {
      EXPECT_EQ(datagrams[i].size(), datagrams[0].size()) << "datagram " << i;
    }
    EXPECT_EQ(datagrams[0].back(), '\n');
    for (int i = 0; i < kPlayers; ++i) {
      const std::string x = std::to_string(i) + ".25";
      EXPECT_EQ(seen[seeded[i].nickname], x + ",-" + x + ",0.00");
    }
  }
}

TEST_F(ServerRelay, MalformedDatagramsAreIgnored) {
  start(2);
  GameClient a_link = log_in(seeded[0]);
  GameClient b_link = log_in(seeded[1]);
  UdpPeer a, b;
  const auto relay = server->relay_port();
  // Sender a is logged in and uses its real nickname in most of these, so its login cannot be why
  // they are ignored. They cover an empty datagram, bare line feeds, a missing position, two and
  // four numbers, a number that is not finite, and oversized input.
  for (const std::string& junk :
       {std::string(), std::string("\n\n\n"), seeded[0].nickname, seeded[0].nickname + "\n(1, 2)",
        seeded[0].nickname + "\n(nan, 1, 2)", seeded[0].nickname + "\n(1,2,3,4)\nx",
        std::string(1500, '\n'), std::string(3000, 'x') + "\n(1,2,3)"}) {
    a.send_to(relay, junk);
  }
  // A good report after the junk shows that the relay still reads its socket; b hears its own
  // record back.
  b.send_to(relay, report(seeded[1].nickname, "(1.00, 1.00, 0.00)"));
  const auto seen = heard(b, std::chrono::milliseconds(600));
  EXPECT_EQ(seen.count(seeded[0].nickname), 0u);
  EXPECT_EQ(seen.count(seeded[1].nickname), 1u);
  EXPECT_TRUE(server->running());
}

// With the shipped world file (found without an option) a client hears only its own map; with
// --world= it hears everyone, as before maps were known.
TEST_F(ServerRelay, ClientsHearThePlayersOnTheirOwnMap) {
  seeded = seed_accounts(db, 3);
  for (const bool by_map : {true, false}) {
    SCOPED_TRACE(by_map ? "shipped world" : "--world=");
    // Stops the old process first. The assignment alone would start the new server before
    // destroying the old one, and both would use the same database and log.
    server.reset();
    server = std::make_unique<ServerProcess>(
        db, dir.file("server.log"),
        by_map ? std::vector<std::string>{} : std::vector<std::string>{"--world="});
    std::vector<GameClient> links;
    std::vector<std::unique_ptr<UdpPeer>> peers;
    for (const auto& who : seeded) {
      links.push_back(log_in(who));
      peers.push_back(std::make_unique<UdpPeer>());
    }
    auto send_all = [&](const std::vector<std::string>& positions) {
      // Three rounds, so that one lost datagram does not decide the result.
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < peers.size(); ++i) {
          peers[i]->send_to(server->relay_port(), report(seeded[i].nickname, positions[i]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    };
    const auto& a = seeded[0].nickname;
    const auto& b = seeded[1].nickname;
    const auto& c = seeded[2].nickname;
    // a and b in the town, c in the bamboo forest.
    send_all({"(10.00, 10.00, 0.00)", "(20.00, 10.00, 0.00)", "(100.00, 20.00, 0.00)"});
    auto in_town = heard(*peers[0], std::chrono::milliseconds(500));
    // Half a second has passed while peer 0 was listening, so what peer 2 was sent is already
    // queued and needs no further wait.
    auto in_forest = heard(*peers[2], std::chrono::milliseconds(0));
    EXPECT_EQ(in_town.count(b), 1u);
    EXPECT_EQ(in_town.count(c), by_map ? 0u : 1u);
    EXPECT_EQ(in_forest.count(a), by_map ? 0u : 1u);
    EXPECT_EQ(in_forest.count(c), 1u);

    // c walks into the town: the town hears it and it hears the town.
    send_all({"(10.00, 10.00, 0.00)", "(20.00, 10.00, 0.00)", "(30.00, 10.00, 0.00)"});
    in_town = heard(*peers[0], std::chrono::milliseconds(500));
    in_forest = heard(*peers[2], std::chrono::milliseconds(0));
    ASSERT_EQ(in_town.count(c), 1u);
    // Looks for the new position instead of comparing the whole set, because without maps the town
    // may also hear where c stood before.
    EXPECT_EQ(in_town.at(c).count("30.00,10.00,0.00"), 1u);
    EXPECT_EQ(in_forest.count(a), 1u);
    EXPECT_EQ(in_forest.count(b), 1u);
  }
}

TEST_F(ServerRelay, WorldFileThatCannotBeReadStopsTheServer) {
  try {
    // The constructor is expected to throw, with the path of the missing file in the message, so
    // whoever starts the server can see which file is wanted.
    ServerProcess bad(db, dir.file("server.log"), {"--world", dir.file("missing.world")});
    ADD_FAILURE() << "the server started without its world file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.world"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quendrith::testkit
