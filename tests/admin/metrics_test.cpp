// The metrics endpoint of the real server: what it serves, and counters that follow what players
// do, alone and during a load run of the load tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "admin_support.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

using namespace std::chrono_literals;

// Checks the paths and methods first, then lets two clients and a UDP peer do a known number of
// things and compares the counters with them.
TEST(Metrics, TheEndpointServesMetricsAndHealthOnly) {
  TempDir dir;
  const auto seeds = seed_accounts(dir.file("accounts.db"), 1);
  ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                       {"--metrics", "127.0.0.1:0"});
  // Port 0 in the argument lets the system choose a free one, so the real port has to be asked for
  // once the server runs.
  const unsigned short port = metrics_port(server);
  ASSERT_NE(port, 0) << server.log();

  const auto health = http_request(port, "GET", "/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  // A query string does not change the path. An unknown path gives 404, and a known path with a
  // method it does not take gives 405.
  const struct {
    const char* method;
    const char* path;
    int status;
  } cases[] = {{"GET", "/metrics?x=1", 200}, {"HEAD", "/metrics", 200}, {"GET", "/", 404},
               {"GET", "/metrics/x", 404},   {"POST", "/metrics", 405}, {"DELETE", "/health", 405}};
  for (const auto& c : cases) {
    EXPECT_EQ(http_request(port, c.method, c.path).status, c.status) << c.method << " " << c.path;
  }
  EXPECT_EQ(http_request(port, "HEAD", "/metrics").body, "");

  // What players do shows in the counters.
  GameClient newcomer(server.game_port());
  // The newcomer registers but never gets in, which adds a link and two account jobs without
  // adding a player online.
  ASSERT_EQ(newcomer.request("0\n0\nechcwq60\ngouufbkc4"), "0\n2");
  ASSERT_EQ(newcomer.request("0\n1\nnewbie01\nwrongpass"), "0\n6");
  GameClient player(server.game_port());
  ASSERT_EQ(player.request("0\n1\nacct00000\n" + seeds[0].password), "0\n5\np00000");
  UdpPeer udp;
  udp.send_to(server.relay_port(), "p00000\n10,20,0");  // believed: from the player's address
  // Counts twice below: among the 2 datagrams received and as the 1 refused.
  udp.send_to(server.relay_port(), "not a report");
  std::this_thread::sleep_for(300ms);  // a few relay ticks

  const std::string text = http_request(port, "GET", "/metrics").body;
  // Both links are still open but one player is logged in: 2 connections, 1 online. The
  // registration, the wrong login and the good one each went through the account queue, which
  // makes 3 waits; a histogram's +Inf bucket holds them all and so equals the count.
  const struct {
    const char* series;
    double value;
  } expected[] = {
      {"quendrith_players_online", 1},
      {"quendrith_connections", 2},
      {"quendrith_connections_accepted_total", 2},
      {"quendrith_registrations_total{result=\"created\"}", 1},
      {"quendrith_logins_total{result=\"ok\"}", 1},
      {"quendrith_logins_total{result=\"wrong\"}", 1},
      {"quendrith_account_queue_wait_seconds_count", 3},
      {"quendrith_account_queue_wait_seconds_bucket{le=\"+Inf\"}", 3},
      {"quendrith_account_queue_depth", 0},
      {"quendrith_relay_players{map=\"town\"}", 1},
      {"quendrith_relay_datagrams_received_total", 2},
      {"quendrith_relay_datagrams_dropped_total{reason=\"refused\"}", 1},
      {"quendrith_trades_open", 0},
  };
  // A series that is missing gives no value, which equals no number, so even those expected to be
  // 0 must be present.
  for (const auto& e : expected)
    EXPECT_EQ(sample(text, e.series), e.value) << e.series << "\n" << text;
  // The fallback never passes the bound, so a missing series fails here too. The newcomer's two
  // messages have 22 bytes each and the player's has 14 before its password, 58 together, so any
  // password of three or more characters passes 60.
  EXPECT_GT(sample(text, "quendrith_received_bytes_total").value_or(0), 60);
  EXPECT_GT(sample(text, "quendrith_sent_bytes_total").value_or(0), 20);
  EXPECT_GT(sample(text, "quendrith_relay_datagrams_sent_total").value_or(0), 0);
  EXPECT_GT(sample(text, "process_resident_memory_bytes").value_or(0), 1 << 20);
  EXPECT_GT(sample(text, "process_open_fds").value_or(0), 5);
  EXPECT_GT(sample(text, "process_cpu_seconds_total").value_or(-1), 0);
  EXPECT_NE(text.find("# TYPE quendrith_account_queue_wait_seconds histogram\n"),
            std::string::npos);
  // No chat server set: no chat session to report on.
  EXPECT_EQ(text.find("quendrith_operator_chat_ready"), std::string::npos);
}

#ifdef QUENDRITH_LOAD_BINARY
// The load tool runs as a child process and starts the server itself; the test looks on from
// outside through the metrics port.
TEST(Metrics, AScrapeDuringALoadRunSeesEveryPlayerAndTheCountersMove) {
  constexpr int kPlayers = 30;
  // Chosen beforehand, because there is no ServerProcess here that could be asked which port the
  // system picked.
  const unsigned short port = free_port();
  const pid_t load = fork();
  ASSERT_GE(load, 0);
  if (load == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    const std::string metrics = "--server-arg=--metrics=127.0.0.1:" + std::to_string(port);
    // The number of players must match kPlayers, or the loop below never sees everyone online.
    execl(QUENDRITH_LOAD_BINARY, QUENDRITH_LOAD_BINARY, "--players", "30", "--seconds", "3",
          "--warm-up", "1", "--activities", "walk,trade", "--clients-per-address", "10",
          metrics.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit keeps the child from running the exit handlers and
    // flushing the buffers it copied from the test process.
    _exit(127);
  }
  // The value -1 means that no scrape has yet seen all the players online.
  double most_online = 0, first_received = -1, last_received = -1, last_committed = 0;
  int scrapes = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs; once it has ended, the same call
  // collects it and ends the loop.
  for (int status = 0; waitpid(load, &status, WNOHANG) == 0;) {
    const auto reply = http_request(port, "GET", "/metrics");
    // Scrapes without an answer are passed over, since the server comes up after the loop begins
    // and is gone before the tool ends.
    if (reply.status == 200) {
      ++scrapes;
      const double online = sample(reply.body, "quendrith_players_online").value_or(0);
      const double received =
          sample(reply.body, "quendrith_relay_datagrams_received_total").value_or(0);
      most_online = std::max(most_online, online);
      // Counters are compared only between moments when all are online, so the climb while players
      // still log in does not count as movement.
      if (online == kPlayers) {
        if (first_received < 0) first_received = received;
        last_received = received;
        last_committed = sample(reply.body, "quendrith_trades_committed_total").value_or(0);
      }
      EXPECT_EQ(http_request(port, "GET", "/health").status, 200);
    }
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_GT(scrapes, 5);
  EXPECT_EQ(most_online, kPlayers);
  // Fails as well if the players were never all online, as both values are then still -1, or if
  // that was seen just once, as both are then the same.
  EXPECT_GT(last_received, first_received) << "the relay's counters move while they play";
  EXPECT_GT(last_committed, 0);
}
#endif

}  // namespace
}  // namespace quendrith::testkit
