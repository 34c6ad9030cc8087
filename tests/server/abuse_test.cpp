// The real quendrith-server under abuse: floods of connections, guesses, account requests and
// unread output, from one address or from many (all of 127.0.0.0/8 is loopback).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

std::string address(int third, int fourth) {
  return "127.0." + std::to_string(third) + "." + std::to_string(fourth);
}

std::string digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The single number a query gives, read beside the running server.
long long query_number(const std::string& db, const std::string& sql) {
  sqlite3* raw = nullptr;
  long long value = -1;
  if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(raw);
  return value;
}

class ServerAbuse : public testing::Test {
 protected:
  void start(std::vector<std::string> args = {}) {
    server = std::make_unique<ServerProcess>(db, dir.file("server.log"), std::move(args));
  }
  void stop() {
    ASSERT_TRUE(server->running()) << server->log();
    const auto status = server->stop();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
    server.reset();
  }
  GameClient logged_in(const SeedAccount& who, const std::string& local_address = "",
                       int receive_buffer = 0) {
    GameClient client(server->game_port(), local_address, receive_buffer);
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    return client;
  }
  void TearDown() override {
    if (server) stop();
  }

  TempDir dir;
  std::string db = dir.file("accounts.db");
  std::unique_ptr<ServerProcess> server;
};

TEST_F(ServerAbuse, ParallelGuessesStayWithinTheLockOut) {
  start();
  const struct {
    const char* name;
    int addresses;
    int guesses;
  } cases[] = {{"50 guesses from one address", 1, 50},
               {"200 guesses from 200 addresses", 200, 200}};
  int round = 0;
  for (const auto& c : cases) {
    ++round;
    const std::string account = "victim0" + std::to_string(round);
    const std::string password = "rightpw" + std::to_string(round);
    // Registered through the server, so checking a guess takes the real hashing time.
    GameClient owner(server->game_port(), address(10 + round, 250));
    ASSERT_EQ(owner.request("0\n0\n" + account + "\n" + password), "0\n2");
    for (int i = 0; i < 4; ++i) {  // one failure short of the lock-out
      ASSERT_EQ(owner.request("0\n1\n" + account + "\nwrongpw" + std::to_string(i)), "0\n6");
    }
    std::vector<GameClient> guessers;
    for (int i = 0; i < c.guesses; ++i) {
      guessers.emplace_back(server->game_port(), address(10 + round, 1 + i % c.addresses));
    }
    GameClient rightful(server->game_port(), address(10 + round, 251));
    for (int i = 0; i < c.guesses; ++i) {
      guessers[i].send("0\n1\n" + account + "\nguess" + digits(i, 3));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // while the first is checked
    rightful.send("0\n1\n" + account + "\n" + password);

    for (auto& guesser : guessers) {
      const auto reply = guesser.receive(15s);
      ASSERT_TRUE(reply) << c.name;
      EXPECT_TRUE(*reply == "0\n6" || *reply == "0\n7") << c.name << ": " << *reply;
    }
    const auto reply = rightful.receive(15s);
    ASSERT_TRUE(reply) << c.name;
    EXPECT_TRUE(*reply == "0\n6" || *reply == "0\n7")
        << c.name << ": the right password got in with " << *reply;
    // Four failures before and the one guess let through: the rest were never hashed.
    EXPECT_EQ(occurrences(server->log(), "wrong account or password for " + account), 5) << c.name;
  }
}

TEST_F(ServerAbuse, AStrangersGuessesDoNotLockTheOwnerOut) {
  start();
  GameClient owner(server->game_port(), address(30, 1));
  ASSERT_EQ(owner.request("0\n0\nowner001\nrightpw1"), "0\n2");
  GameClient stranger(server->game_port(), address(30, 2));
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(stranger.request("0\n1\nowner001\nguess" + digits(i, 3)), "0\n6") << i;
  }
  // Locked out unchecked: never "wrong password", even for the right one.
  EXPECT_EQ(stranger.request("0\n1\nowner001\nguess999"), "0\n7");
  EXPECT_EQ(stranger.request("0\n1\nowner001\nrightpw1"), "0\n7");
  EXPECT_EQ(owner.request("0\n1\nowner001\nrightpw1"), "0\n5\n");
  EXPECT_EQ(occurrences(server->log(), "wrong account or password for owner001"), 5);
  EXPECT_EQ(occurrences(server->log(), "refused unchecked: too many failures"), 2);
}

TEST_F(ServerAbuse, RequestsOfClosedConnectionsAreNotHashed) {
  start({"--hash-threads", "1"});
  for (int i = 0; i < 30; ++i) {
    GameClient client(server->game_port(), address(20, 1 + i));
    client.send("0\n0\nflood" + digits(i, 3) + "\npassword1");
  }  // each closes at once
  // One thread works the queue in order: once this is answered, the flood has been dealt with.
  GameClient keeper(server->game_port());
  ASSERT_EQ(keeper.request("0\n0\nkeeper01\npassword1", 30s), "0\n2");
  EXPECT_EQ(keeper.request("0\n1\nkeeper01\npassword1"), "0\n5\n");
  const auto stored = query_number(db, "SELECT COUNT(*) FROM accounts WHERE account LIKE 'flood%'");
  EXPECT_GE(stored, 0);
  EXPECT_LE(stored, 2) << "of 30 registrations whose connections had closed";
}

TEST_F(ServerAbuse, AFullQueueOrAFullShareIsAnsweredAtOnce) {
  const auto players = seed_accounts(db, 1);
  const auto& me = players[0];
  start({"--hash-threads", "1", "--hash-queue", "3", "--hash-jobs-per-address", "1"});
  GameClient probe = logged_in(me);
  std::vector<GameClient> queued;
  std::vector<GameClient> turned_away;
  // Registrations from addresses of their own until one is turned away: the queue is full.
  auto fill = [&] {
    for (;;) {
      const int n = static_cast<int>(queued.size() + turned_away.size());
      GameClient filler(server->game_port(), address(30, 1 + n));
      filler.send("0\n0\nfiller" + digits(n, 2) + "\npassword1");
      if (const auto reply = filler.receive(30ms)) {
        ASSERT_EQ(*reply, "0\n4");
        turned_away.push_back(std::move(filler));
        return;
      }
      queued.push_back(std::move(filler));
    }
  };
  const struct {
    const char* name;
    std::string request;
    std::string reply;
  } cases[] = {
      {"register", "0\n0\nlatecome\npassword1", "0\n4"},
      {"login", "0\n1\n" + me.account + "\n" + me.password, "0\n7"},
      {"nickname", "0\n2\n" + me.account + "\n" + me.password + "\n新名", "0\n13"},
  };
  for (const auto& c : cases) {
    fill();
    EXPECT_EQ(probe.request(c.request, 2s), c.reply) << c.name;
  }
  for (auto& filler : queued) EXPECT_EQ(filler.receive(20s), "0\n2");  // the queue drains

  // One request at a time for one address, however much room the queue has.
  GameClient first(server->game_port(), address(31, 1));
  GameClient second(server->game_port(), address(31, 1));
  first.send("0\n0\nsharing1\npassword1");
  EXPECT_EQ(second.request("0\n0\nsharing2\npassword1", 2s), "0\n4");
  EXPECT_EQ(first.receive(10s), "0\n2");
  EXPECT_EQ(second.request("0\n0\nsharing2\npassword1", 10s), "0\n2");
}

TEST_F(ServerAbuse, OneAddressCannotTakeEveryConnection) {
  const auto players = seed_accounts(db, 2);
  start({"--max-connections-per-address", "20", "--max-connections", "60"});
  GameClient settled = logged_in(players[0], address(40, 9));
  std::vector<GameClient> greedy;
  for (int i = 0; i < 40; ++i) greedy.emplace_back(server->game_port(), address(40, 1));
  std::this_thread::sleep_for(300ms);
  int turned_away = 0;
  for (auto& client : greedy) turned_away += client.closed_by_server(0ms);
  EXPECT_EQ(turned_away, 20);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(greedy[i].closed_by_server(0ms)) << i;

  // Another address is served at once.
  GameClient other(server->game_port(), address(40, 2));
  EXPECT_EQ(other.request("0\n1\n" + players[1].account + "\n" + players[1].password, 5s),
            "0\n5\n" + players[1].nickname);

  // All 60 in use: a newcomer takes the place of the oldest connection that has not logged in,
  // from the address with the most; logged-in players keep theirs.
  std::vector<GameClient> crowd;
  for (int i = 0; i < 20; ++i) crowd.emplace_back(server->game_port(), address(40, 3));
  for (int i = 0; i < 18; ++i) crowd.emplace_back(server->game_port(), address(40, 4));
  GameClient newcomer(server->game_port(), address(40, 5));
  EXPECT_EQ(newcomer.request("0\n0\nnewcomer\npassword1", 5s), "0\n2");
  EXPECT_TRUE(greedy[0].closed_by_server(1s));
  for (int i = 1; i < 20; ++i) EXPECT_FALSE(greedy[i].closed_by_server(0ms)) << i;
  for (auto& client : crowd) EXPECT_FALSE(client.closed_by_server(0ms));
  EXPECT_FALSE(settled.closed_by_server(0ms));
  EXPECT_FALSE(other.closed_by_server(0ms));
}

TEST_F(ServerAbuse, SlowAndSilentConnectionsAreClosed) {
  const auto players = seed_accounts(db, 3);
  start({"--sign-in-timeout", "1", "--message-timeout", "1"});
  GameClient idle_player = logged_in(players[0]);
  GameClient slow_player = logged_in(players[1]);  // sends complete messages, now and then
  GameClient dribbler = logged_in(players[2]);     // one byte of a message at a time
  GameClient silent(server->game_port());
  GameClient chatty(server->game_port());  // complete messages, but never a login
  const std::string packet =
      server::encode_packet("1\n5\n" + players[2].nickname + "\n" + players[0].nickname);
  std::size_t dribbled = 0;
  const auto until = std::chrono::steady_clock::now() + 2500ms;
  for (int tick = 0; std::chrono::steady_clock::now() < until; ++tick) {
    if (dribbled < packet.size()) dribbler.send_raw(packet.substr(dribbled++, 1));
    chatty.send("9\nstill here");
    if (tick % 4 == 0) slow_player.send("9\nstill here");
    std::this_thread::sleep_for(150ms);
  }
  EXPECT_LT(dribbled, packet.size());
  EXPECT_TRUE(silent.closed_by_server(0ms));
  EXPECT_TRUE(chatty.closed_by_server(0ms));
  EXPECT_TRUE(dribbler.closed_by_server(0ms));
  EXPECT_FALSE(idle_player.closed_by_server(0ms));
  EXPECT_FALSE(slow_player.closed_by_server(0ms));
  slow_player.send("1\n0\n" + players[1].nickname + "\n" + players[0].nickname);
  EXPECT_EQ(idle_player.receive(), "1\n0\n" + players[1].nickname + "\n" + players[0].nickname);
}

TEST_F(ServerAbuse, UnreadOutputIsBoundedPerClientAndInAll) {
  const auto players = seed_accounts(db, 4);
  const struct {
    const char* name;
    std::vector<std::string> args;
    int kib_to_b;
    int kib_to_c;
  } cases[] = {
      // B's backlog alone stays under the budget; C's on top of it goes over, and B, holding
      // more, is the one closed.
      {"budget for all", {"--output-limit", "4M", "--output-budget", "1M"}, 800, 600},
      {"limit per client", {"--output-limit", "256K"}, 800, 100},
  };
  // `client` asks for chat logins whose replies come to about `kib` KiB, `reply` bytes each,
  // and reads none of them; the requests sent.
  auto burst = [](GameClient& client, int kib, std::size_t reply) {
    const std::string ask = server::encode_packet("2\n0");
    std::string bytes;
    int messages = 0;
    for (std::size_t out = 0; out < static_cast<std::size_t>(kib) * 1024; out += reply) {
      bytes += ask;
      ++messages;
    }
    client.send_raw(bytes);
    return messages;
  };
  // The burst is a few ten KiB through loopback: handled long before this is over.
  auto settled = [] { std::this_thread::sleep_for(500ms); };
  for (const auto& c : cases) {
    start(c.args);
    GameClient b = logged_in(players[1], "", 4096);  // neither B nor C reads for now
    GameClient cc = logged_in(players[2], "", 4096);
    // One reply read first: its size on the wire, framing included.
    cc.send("2\n0");
    const auto first = cc.receive(5s);
    ASSERT_TRUE(first && first->rfind("2\n0\n", 0) == 0) << c.name;
    const std::size_t reply = server::encode_packet(*first).size();
    burst(b, c.kib_to_b, reply);
    settled();
    const int to_c = burst(cc, c.kib_to_c, reply);
    settled();

    EXPECT_TRUE(b.closed_by_server(5s)) << c.name;
    int received = 0;
    while (received < to_c) {
      const auto message = cc.receive(5s);
      if (!message || message->rfind("2\n0\n", 0) != 0) break;
      ++received;
    }
    EXPECT_EQ(received, to_c) << c.name;
    EXPECT_FALSE(cc.closed_by_server(200ms)) << c.name;
    stop();
  }
}

TEST_F(ServerAbuse, AccountNamesWithControlCharactersAreRefused) {
  start();
  GameClient a(server->game_port());
  const struct {
    std::string account;
    std::string reply;
  } cases[] = {
      {std::string("acct\0abcd", 9), "0\n3"},
      {"acct\x01"
       "abcd",
       "0\n3"},
      {"acct\x1b[2Jab", "0\n3"},
      {"acctabcd\r", "0\n3"},
      {"acct\tabcd", "0\n3"},
      {"acct\x7f"
       "abcd",
       "0\n3"},
      {"acct\xC2\x85"
       "abc",
       "0\n3"},  // U+0085, a C1 control
      {"账号名字测试用的", "0\n2"},
      {"plain-acct", "0\n2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(a.request("0\n0\n" + c.account + "\npassword1"), c.reply)
        << testing::PrintToString(c.account);
  }
  EXPECT_EQ(query_number(db, "SELECT COUNT(*) FROM accounts"), 2);
}

TEST_F(ServerAbuse, SecretsStayWithTheProcessOwner) {
  start();
  GameClient a(server->game_port());
  ASSERT_EQ(a.request("0\n0\naccount1\npassword1"), "0\n2");
  for (const std::string& file : {db, db + "-wal", db + "-shm"}) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 077, 0u) << file;
  }
  // No core file could carry a password out of the process.
  std::ifstream limits("/proc/" + std::to_string(server->pid()) + "/limits");
  std::string line;
  bool seen = false;
  while (std::getline(limits, line)) {
    if (line.rfind("Max core file size", 0) != 0) continue;
    seen = true;
    std::istringstream fields(line.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0");
    EXPECT_EQ(hard, "0");
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace quendrith::testkit
