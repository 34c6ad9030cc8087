// One player against another through the real quendrith-server: trade messages naming a victim,
// a million at a time. The victim stays connected and hears only what a client would send.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "character_fixture.hpp"
#include "framing.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

using Clock = std::chrono::steady_clock;

class TradeFlood : public testing::Test {
 protected:
  void start(std::vector<std::string> args = {}) {
    players = seed_accounts(db, 3);
    std::ofstream(catalogue) << catalogue_json(10);
    args.insert(args.end(), {"--item-catalogue", catalogue});
    server = std::make_unique<ServerProcess>(db, dir.file("server.log"), args);
  }
  void TearDown() override {
    ASSERT_TRUE(server->running()) << server->log();
    const auto status = server->stop();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
  }
  GameClient logged_in(int player, int receive_buffer = 0) {
    const auto& who = players[static_cast<std::size_t>(player)];
    GameClient client(server->game_port(), "", receive_buffer);
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    TestCharacter c;
    c.bag = {{1, 0, 0}};
    EXPECT_EQ(upload(client, record_json(c)), "0");
    return client;
  }
  const std::string& nick(int player) { return players[static_cast<std::size_t>(player)].nickname; }
  // Sends `count` copies of each body, round after round, in large writes.
  static void flood(GameClient& from, const std::vector<std::string>& bodies, int count) {
    std::string round;
    for (const auto& body : bodies) round += server::encode_packet(body);
    std::string chunk;
    for (int i = 0; i < count; ++i) {
      chunk += round;
      if (chunk.size() > (1 << 20)) {
        from.send_raw(chunk);
        chunk.clear();
      }
    }
    from.send_raw(chunk);
  }
  // Once the server answers this on `client`, it has handled all that came before on it.
  static void settled(GameClient& client) {
    client.send("2\n0");
    for (auto m = client.receive(60s); m; m = client.receive(60s)) {
      if (m->rfind("2\n0\n", 0) == 0) return;
    }
    ADD_FAILURE() << "the server did not answer";
  }
  static std::vector<std::string> everything(GameClient& client) {
    std::vector<std::string> out;
    while (auto m = client.receive(std::chrono::milliseconds(300))) out.push_back(*m);
    return out;
  }

  TempDir dir;
  std::string db = dir.file("game.db");
  std::string catalogue = dir.file("catalogue.json");
  std::vector<SeedAccount> players;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(TradeFlood, AMillionRequestsReachTheVictimOnce) {
  start();
  GameClient flooder = logged_in(0);
  GameClient victim = logged_in(1);
  GameClient bystander = logged_in(2);
  flood(flooder, {"1\n0\n" + nick(0) + "\n" + nick(1)}, 1'000'000);
  settled(flooder);
  EXPECT_EQ(everything(victim), std::vector<std::string>{"1\n0\n" + nick(0) + "\n" + nick(1)});
  EXPECT_FALSE(victim.closed_by_server(std::chrono::milliseconds(0)));
  // The victim is as free as before: it trades with someone else at once.
  bystander.send("1\n0\n" + nick(2) + "\n" + nick(1));
  EXPECT_EQ(victim.receive(), "1\n0\n" + nick(2) + "\n" + nick(1));
  // The operator hears of the flood in a line or two, not a million.
  const std::string log = server->log();
  const auto lines = [&](const std::string& needle) {
    int n = 0;
    for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(lines("over the rate"), 1);
  EXPECT_LE(lines("over the rate"), 10);
}

TEST_F(TradeFlood, RequestsThatAlternateTargetsPassAtAFewASecond) {
  start();
  GameClient flooder = logged_in(0);
  GameClient victim = logged_in(1);
  GameClient other = logged_in(2);
  const auto began = Clock::now();
  flood(flooder, {"1\n0\n" + nick(0) + "\n" + nick(1), "1\n0\n" + nick(0) + "\n" + nick(2)},
        300'000);
  settled(flooder);
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  const auto heard = everything(victim).size() + everything(other).size();
  EXPECT_GE(heard, 1u);
  EXPECT_LE(heard, 3 + static_cast<std::size_t>(seconds) + 1) << seconds << " s";
  EXPECT_FALSE(victim.closed_by_server(std::chrono::milliseconds(0)));
}

// In an open trade the partner floods offers and take-backs while the victim reads nothing:
// the victim is not closed, and what waits for it is what a rate lets through.
TEST_F(TradeFlood, AFloodingPartnerCannotGetTheVictimClosed) {
  for (const bool rate_lifted : {false, true}) {
    SCOPED_TRACE(rate_lifted ? "no rate: only the routed backlog holds" : "the rate");
    start(rate_lifted ? std::vector<std::string>{"--trade-rate", "0"} : std::vector<std::string>{});
    GameClient flooder = logged_in(0);
    GameClient victim = logged_in(1, 4096);
    flooder.send("1\n0\n" + nick(0) + "\n" + nick(1));
    ASSERT_EQ(victim.receive(), "1\n0\n" + nick(0) + "\n" + nick(1));
    victim.send("1\n1\n" + nick(0) + "\n" + nick(1));
    ASSERT_EQ(flooder.receive(), "1\n1\n" + nick(1) + "\n" + nick(0));
    const auto began = Clock::now();
    flood(flooder,
          {"1\n3\n" + nick(0) + "\n" + nick(1) + "\n1", "1\n4\n" + nick(0) + "\n" + nick(1)},
          500'000);
    settled(flooder);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    const auto heard = everything(victim).size();
    EXPECT_FALSE(victim.closed_by_server(std::chrono::milliseconds(100)));
    if (!rate_lifted) {
      EXPECT_LE(heard, 40 + static_cast<std::size_t>(10 * (seconds + 1))) << seconds << " s";
    } else {
      // 64 KiB waiting in the server and what the sockets' buffers hold: far from a million.
      EXPECT_LT(heard, 20'000u);
    }
    EXPECT_GT(heard, 0u) << server->log();
    TearDown();
    server.reset();
    std::remove(db.c_str());
  }
  start();  // for TearDown
}

}  // namespace
}  // namespace quendrith::testkit
