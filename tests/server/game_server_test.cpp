// The real quendrith-server on free loopback ports, spoken to over TCP.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

// Runs one real server process per test over a database file in a temporary directory. The file
// belongs to the fixture and not to the process object, so a test can stop the server and call
// start() again on the same accounts. Accounts that a test needs beforehand are seeded into `db`
// before start().
class ServerGame : public testing::Test {
 protected:
  void start() { server = std::make_unique<ServerProcess>(db, dir.file("server.log")); }
  // Logs `who` in on a new connection and checks the reply.
  GameClient logged_in(const SeedAccount& who, const std::string& local_address = "") {
    // `local_address` lets a test pick the address it connects from; left empty, the client gets
    // no particular one.
    GameClient client(server->game_port(), local_address);
    // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a function
    // that returns a client. A refused login is recorded and the client is handed back all the
    // same.
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    return client;
  }
  // Checks every started server for a clean end. A test that ends the server itself must reset
  // `server` or start a new one, since a stopped process fails the running() check here.
  void TearDown() override {
    if (server) {
      EXPECT_TRUE(server->running()) << server->log();
      const auto status = server->stop();
      // Has to be an ASSERT: the next line dereferences `status`.
      ASSERT_TRUE(status) << "did not stop on SIGTERM";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
    }
  }

  // The order of these three fields matters. `db` is initialised from `dir`, and destruction runs
  // backwards, so the process object goes before the directory that holds its database and log.
  TempDir dir;
  std::string db = dir.file("accounts.db");
  std::unique_ptr<ServerProcess> server;
};

TEST_F(ServerGame, SignInReplyCodes) {
  start();
  GameClient a(server->game_port());
  struct Step {
    std::string sent;
    std::string reply;
  };
  // The rows are a script on one connection, and each depends on those before it. The third row
  // registers account1, so the fourth gets 0\n1 for the same name. A nickname change gets 0\n12
  // before the login, and also after it when the password is wrong or the account is another one.
  // Nicknames of zero and eight characters get 0\n8, while seven pass. \xE7\x94 is a three-byte
  // UTF-8 character cut after its second byte. The last row logs in again and gets the new
  // nickname where the earlier login got an empty field.
  const Step steps[] = {
      {"0\n0\nszjiz28\nsqyrnxxo1", "0\n0"},     // account of 7 units
      {"0\n0\naccount1\npassword901", "0\n0"},  // password of 11 units
      {"0\n0\nqxrobjc5\niennfvib7", "0\n2"},
      {"0\n0\naccount1\notherpass1", "0\n1"},
      {"0\n2\nnycsekj1\nyywvxose0\n甲", "0\n12"},  // not logged in on this connection
      {"0\n1\naccount1\nwrongpass", "0\n6"},
      {"0\n1\nnoaccount\npassword1", "0\n6"},   // same answer for a missing account
      {"0\n1\ntzacyni3\nmztotygv3", "0\n5\n"},  // field 2 present and empty
      {"0\n2\naccount1\nwrongpass\n甲", "0\n12"},
      {"0\n2\naccount2\npassword1\n甲", "0\n12"},
      {"0\n2\nnycsekj1\nyywvxose0\n", "0\n8"},
      {"0\n2\nnycsekj1\nyywvxose0\n一二三四五六七八", "0\n8"},
      {"0\n2\nnycsekj1\nyywvxose0\n<b>x", "0\n14"},
      {"0\n2\nulomayw0\nrfoasdar0\nr\re", "0\n14"},
      {"0\n2\nnycsekj1\nyywvxose0\n\xE7\x94", "0\n14"},
      {"0\n2\nnycsekj1\nyywvxose0\nＴｏｍ", "0\n14"},
      {"0\n2\nnycsekj1\nyywvxose0\n系统", "0\n14"},
      {"0\n2\nnycsekj1\nyywvxose0\n一二三四五六七", "0\n10\n一二三四五六七"},
      {"0\n1\ntzacyni3\nmztotygv3", "0\n5\n一二三四五六七"},
  };
  for (const auto& step : steps) {
    // PrintToString escapes line feeds and control characters, so a failing row shows up readably
    // on one line.
    EXPECT_EQ(a.request(step.sent), step.reply) << testing::PrintToString(step.sent);
  }

  // A second account on its own connection: the nickname that account1 holds is refused with 0\n9,
  // a free one is granted.
  GameClient b(server->game_port());
  EXPECT_EQ(b.request("0\n0\nieiobvv6\ntrbbcinu3"), "0\n2");
  EXPECT_EQ(b.request("0\n1\nlvtbckt8\niskafsoh3"), "0\n5\n");
  EXPECT_EQ(b.request("0\n2\naccount2\npassword2\n一二三四五六七"), "0\n9");
  EXPECT_EQ(b.request("0\n2\naccount2\npassword2\n乙"), "0\n10\n乙");

  // A rename frees the old nickname in the accounts, but chat tokens issued for it stay good
  // for a while: nobody else gets it meanwhile, and its old owner may take it back.
  EXPECT_EQ(a.request("0\n2\nnycsekj1\nyywvxose0\n甲"), "0\n10\n甲");
  EXPECT_EQ(b.request("0\n2\naccount2\npassword2\n一二三四五六七"), "0\n9");
  EXPECT_EQ(a.request("0\n2\nnycsekj1\nyywvxose0\n一二三四五六七"), "0\n10\n一二三四五六七");
  // account1 gave up 甲 one line earlier, so that name is now held back from account2 just as the
  // first one was.
  EXPECT_EQ(b.request("0\n2\naccount2\npassword2\n甲"), "0\n9");
}

TEST_F(ServerGame, AccountsSurviveARestart) {
  start();
  {
    // The inner scope closes this client before the server is told to stop.
    GameClient a(server->game_port());
    ASSERT_EQ(a.request("0\n0\nqxrobjc5\niennfvib7"), "0\n2");
    ASSERT_EQ(a.request("0\n1\ntzacyni3\nmztotygv3"), "0\n5\n");
    ASSERT_EQ(a.request("0\n2\nnycsekj1\nyywvxose0\n甲"), "0\n10\n甲");
  }
  // The old process must be gone before start(), because both use the same database file.
  const auto status = server->stop();
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  start();
  GameClient a(server->game_port());
  // The three replies cover what has to be on disk: the nickname comes back instead of an empty
  // field, registering again finds the account, and a different password is still refused.
  EXPECT_EQ(a.request("0\n1\ntzacyni3\nmztotygv3"), "0\n5\n甲");
  EXPECT_EQ(a.request("0\n0\nqxrobjc5\niennfvib7"), "0\n1");
  EXPECT_EQ(a.request("0\n1\nsejqtaq2\nriszztjc0"), "0\n6");
}

TEST_F(ServerGame, ANewLoginReplacesTheOlderSession) {
  const auto players = seed_accounts(db, 2);
  start();
  GameClient first = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  // The same account on a new connection. The login itself succeeds as usual; the effect shows on
  // `first`, which the server closes.
  GameClient second = logged_in(players[0]);
  EXPECT_TRUE(first.closed_by_server());
  // A trade message names its sender and then its addressee. It arrives on `second`, so the
  // nickname now leads to the newer connection.
  b.send("1\n0\n" + players[1].nickname + "\n" + players[0].nickname);
  EXPECT_EQ(second.receive(), "1\n0\n" + players[1].nickname + "\n" + players[0].nickname);

  // A connection holds one account: logging in as another releases the first nickname.
  EXPECT_EQ(second.request("0\n1\n" + players[1].account + "\n" + players[1].password),
            "0\n5\n" + players[1].nickname);
  // `b` was logged in to the account that `second` has just taken over, so it is closed like any
  // older session.
  EXPECT_TRUE(b.closed_by_server());
  // players[0] has no session left, so this login displaces nobody, and `second` stays open to
  // receive the message under its new nickname.
  GameClient third = logged_in(players[0]);
  third.send("1\n0\n" + players[0].nickname + "\n" + players[1].nickname);
  EXPECT_EQ(second.receive(), "1\n0\n" + players[0].nickname + "\n" + players[1].nickname);
}

TEST_F(ServerGame, RepeatedFailedLoginsAreLockedOut) {
  const auto players = seed_accounts(db, 2);
  start();
  GameClient a(server->game_port());
  // Five different wrong passwords, wrong0xyz to wrong4xyz, each still answered as an ordinary
  // failure. The sixth attempt is the first to be refused unchecked.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(a.request("0\n1\n" + players[0].account + "\nwrong" + std::to_string(i) + "xyz"),
              "0\n6");
  }
  // Locked out from this address, and the password is not checked: "unknown error", never
  // "wrong password".
  EXPECT_EQ(a.request("0\n1\n" + players[0].account + "\n" + players[0].password), "0\n7");
  // A fresh connection is refused too, so the count does not belong to the connection. The other
  // account can still log in from here, so the lock does not cover the whole address.
  GameClient other(server->game_port());
  EXPECT_EQ(other.request("0\n1\n" + players[0].account + "\n" + players[0].password), "0\n7");
  EXPECT_EQ(other.request("0\n1\n" + players[1].account + "\n" + players[1].password),
            "0\n5\n" + players[1].nickname);
}

TEST_F(ServerGame, OversizedInputClosesOnlyThatConnection) {
  const auto players = seed_accounts(db, 2);
  start();
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  const std::string A = players[0].nickname, B = players[1].nickname;

  // A message that the addressee could not take in is not passed on; the link stays.
  a.send("1\n3\n" + A + "\n" + B + "\n" + std::string(1100, '9'));
  a.send("1\n0\n" + A + "\n" + B);
  // The long message draws no reply, so its absence is shown by order: `a` sent it first, yet the
  // short one is the first thing `b` receives.
  EXPECT_EQ(b.receive(), "1\n0\n" + A + "\n" + B);

  // An account name of 4000 characters still fits in a packet and gets the ordinary refusal, while
  // a body of 5000 closes the connection. The size limit lies between the two.
  GameClient big(server->game_port());
  EXPECT_EQ(big.request("0\n0\n" + std::string(4000, 'a') + "\npassword1"), "0\n0");
  big.send(std::string(5000, 'a'));
  EXPECT_TRUE(big.closed_by_server());

  GameClient negative(server->game_port());
  // Four 0xff bytes in place of the length read as -1 in a signed 32-bit integer, whatever the
  // byte order. The literal is split because a, b and c are hex digits and would otherwise be
  // taken into the last \xff escape.
  negative.send_raw(
      "\xff\xff\xff\xff"
      "abc");
  EXPECT_TRUE(negative.closed_by_server());

  // The first two connections still pass messages, now in the other direction, so only the
  // offending ones were closed.
  b.send("1\n0\n" + B + "\n" + A);
  EXPECT_EQ(a.receive(), "1\n0\n" + B + "\n" + A);
}

TEST_F(ServerGame, MalformedInputNeverStopsTheServer) {
  const auto players = seed_accounts(db, 2);
  start();
  // The fixed seed gives the same streams on every run, so a failure can be repeated.
  std::mt19937 random(2024);
  const std::vector<std::string> categories = {"0", "1", "2", "", "00", "\r0"};
  const std::vector<std::string> kinds = {"0", "1", "2", "3", "4", "8", "9", "01", "", "13"};
  auto random_field = [&] {
    // Fields have 0 to 11 bytes, drawn from letters, markup, control characters, NUL and pieces of
    // broken UTF-8.
    std::string field(random() % 12, '\0');
    for (char& ch : field) {
      const char picks[] = {'a', '7', '<', '\r', '\0', '\xe7', '\x94', '\xff', ' ', ','};
      // `picks` is a braced list without a terminating NUL, so sizeof is exactly its ten choices.
      ch = picks[random() % sizeof picks];
    }
    return field;
  };
  for (int round = 0; round < 40; ++round) {
    GameClient client(server->game_port());
    // Rounds 0, 4, 8 and so on, ten of the forty.
    if (round % 4 == 0) {
      // Logged in, so trade messages get past the first check.
      client.request("0\n1\n" + players[0].account + "\n" + players[0].password);
    }
    std::string stream;
    for (int i = 0; i < 20; ++i) {
      std::string body = categories[random() % categories.size()];
      // One body in eight stays without a kind, and so can consist of a category alone.
      if (random() % 8) body += "\n" + kinds[random() % kinds.size()];
      for (int f = static_cast<int>(random() % 5); f > 0; --f) body += "\n" + random_field();
      // The packets are framed correctly, so the bad contents get past the framing and reach the
      // code that reads the fields.
      stream += server::encode_packet(body);
    }
    // Rounds 1, 6, 11 and so on end with up to 199 random bytes, which the server has to read as
    // the start of another packet.
    if (round % 5 == 1) {
      std::string noise(random() % 200, '\0');
      for (char& ch : noise) ch = static_cast<char>(random());
      stream += noise;
    }
    // Odd rounds lose 0 to 5 bytes at the end. Twenty packets are longer than that, so the size
    // cannot wrap below zero.
    if (round % 2) stream.resize(stream.size() - random() % 6);  // cut mid-packet
    client.send_raw(stream);
  }
  ASSERT_TRUE(server->running());
  // Two logins and a delivered message show that the server still does its work, not merely that
  // the process exists.
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  a.send("1\n0\n" + players[0].nickname + "\n" + players[1].nickname);
  EXPECT_EQ(b.receive(), "1\n0\n" + players[0].nickname + "\n" + players[1].nickname);
}

TEST_F(ServerGame, StorageFailuresGiveTheirOwnCodes) {
  const auto players = seed_accounts(db, 1);
  start();
  GameClient a = logged_in(players[0]);
  // The accounts table disappears under the running server.
  sqlite3* raw = nullptr;
  // A second SQLite connection, opened by the test process on the file the server is using.
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE accounts", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  // Registration, login and nickname change each report the failure with a code of their own. The
  // login gets 0\n7 and not 0\n6, so a player with the right password is not told that it is
  // wrong.
  EXPECT_EQ(a.request("0\n0\nqfwgzfv1\ngubrpxku9"), "0\n3");
  EXPECT_EQ(a.request("0\n1\n" + players[0].account + "\n" + players[0].password), "0\n7");
  EXPECT_EQ(a.request("0\n2\n" + players[0].account + "\n" + players[0].password + "\n新"),
            "0\n11");
}

TEST_F(ServerGame, PasswordsNeverReachTheLog) {
  start();
  GameClient a(server->game_port());
  ASSERT_EQ(a.request("0\n0\naccount1\nSecret-7Q"), "0\n2");
  // The mistyped password counts as well: the log must not contain it either.
  ASSERT_EQ(a.request("0\n1\naccount1\nWrong-7Q0"), "0\n6");
  ASSERT_EQ(a.request("0\n1\naccount1\nSecret-7Q"), "0\n5\n");
  ASSERT_EQ(a.request("0\n2\naccount1\nSecret-7Q\n甲"), "0\n10\n甲");
  // Stopped before the log is read, so that lines written during shutdown are searched too. The
  // object is reset only afterwards, since log() needs it, and TearDown then finds no server to
  // check.
  server->stop();
  const std::string log = server->log();
  server.reset();
  // Shows that the log has entries about this account; with an empty log the two searches below
  // would pass for nothing.
  EXPECT_NE(log.find("account1"), std::string::npos);
  EXPECT_EQ(log.find("Secret-7Q"), std::string::npos);
  EXPECT_EQ(log.find("Wrong-7Q0"), std::string::npos);
}

TEST_F(ServerGame, StopsCleanlyOnSigint) {
  start();
  GameClient a(server->game_port());
  ASSERT_EQ(a.request("0\n0\nqxrobjc5\niennfvib7"), "0\n2");
  // Sent directly, because stop() uses SIGTERM.
  kill(server->pid(), SIGINT);
  EXPECT_TRUE(a.closed_by_server());
  const auto status = server->wait();
  // Reset before the ASSERT, so that TearDown does not look for a running server even if the test
  // returns early.
  server.reset();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// An impatient operator or a supervisor signals again while the database is being closed.
TEST_F(ServerGame, SignalsDuringShutdownNeverKillIt) {
  const struct {
    const char* name;
    int first;
    int again;
  } cases[] = {{"SIGINT twice", SIGINT, SIGINT},
               {"SIGTERM twice", SIGTERM, SIGTERM},
               {"SIGINT then SIGTERM", SIGINT, SIGTERM}};
  int round = 0;
  for (const auto& c : cases) {
    start();
    GameClient a(server->game_port());
    // The three rounds share one database, so each registers a name of its own; a repeated one
    // would get 0\n1.
    const std::string account = "account" + std::to_string(++round);
    ASSERT_EQ(a.request("0\n0\n" + account + "\npassword1"), "0\n2");  // a WAL to checkpoint
    kill(server->pid(), c.first);
    int sent = 1;
    // Until running() has reaped the child, its pid cannot pass to another process, so the signals
    // reach this server or its zombie and nothing else. The short sleep spreads them over the
    // whole shutdown.
    while (server->running()) {  // reaps it once it has gone
      kill(server->pid(), c.again);
      ++sent;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const int status = *server->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.name << " (" << sent << " signals): "
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "")
        << "\n"
        << server->log();
    // Each round ends its own server; after the last one TearDown has nothing left to stop.
    server.reset();
  }
}

TEST(ServerCommandLine, HelpAndBadOptions) {
  // Output is appended to `out`, so each call below gets a string of its own.
  auto run = [](const std::string& args, std::string& out) {
    // popen goes through the shell, and 2>&1 brings error messages into the same pipe as the help
    // text.
    FILE* pipe = popen((std::string(QUENDRITH_SERVER_BINARY) + " " + args + " 2>&1").c_str(), "r");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pclose(pipe);
    // A server killed by a signal gives -1, which matches none of the expected exit codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string help;
  EXPECT_EQ(run("--help", help), 0);
  for (const char* option :
       {"--listen", "--game-port", "--relay-port", "--db", "--item-catalogue", "--world",
        "--chat-secret", "--log-level", "--max-connections", "--max-connections-per-address",
        "--sign-in-timeout", "--message-timeout", "--output-limit", "--output-budget",
        "--hash-threads", "--hash-queue", "--hash-jobs-per-address", "--relay-rebind-after"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  std::string error;
  // 70000 is above 65535, the highest TCP port.
  EXPECT_EQ(run("--game-port 70000", error), 2);
  std::string bad_listen;
  EXPECT_EQ(run("--listen not-an-address --db /nonexistent/dir/x.db", bad_listen), 2);
}

}  // namespace
}  // namespace quendrith::testkit
