// Logging in again with a resume token against the real server: answered like a login, once per
// token, without a password hash, across a restart, never two links for one account.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>

#include "admin/operator_store.hpp"
#include "admin_support.hpp"
#include "chat_secret.hpp"
#include "resume_token.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

using namespace std::chrono_literals;

// Each test begins with two accounts and a running server that reports metrics, which show how a
// login was counted even where the client sees the same reply.
class Resume : public testing::Test {
 protected:
  void SetUp() override {
    seeds = seed_accounts(db, 2);
    start();
  }
  // Uses the same folder and database each time, so what the server keeps there is found again
  // after a restart.
  void start() {
    server = std::make_unique<ServerProcess>(db, dir.file("server.log"),
                                             std::vector<std::string>{"--metrics", "127.0.0.1:0"});
  }
  // The log is read for the message before the pointer is reset, and the reset keeps TearDown from
  // stopping the server twice.
  void stop() {
    const auto status = server->stop();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
    server.reset();
  }
  void TearDown() override {
    if (server) stop();
  }
  GameClient logged_in(const SeedAccount& who) {
    GameClient client(server->game_port());
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    return client;
  }
  // The token from "3\n0".
  std::string token_of(GameClient& client) {
    const auto reply = client.request("3\n0");
    EXPECT_TRUE(reply && reply->starts_with("3\n0\n")) << (reply ? *reply : "nothing");
    // Drops the four characters of the heading, two digits with a line feed after each, and leaves
    // the bare token.
    return reply ? reply->substr(4) : "";
  }
  // Each try has a client of its own that lives only for this one request.
  std::optional<std::string> resume(const std::string& account, const std::string& token) {
    GameClient client(server->game_port());
    return client.request("0\n3\n" + account + "\n" + token);
  }
  // A series that is missing gives -1, which no counter can have.
  double metric(const std::string& series) {
    const auto reply = http_request(metrics_port(*server), "GET", "/metrics");
    return sample(reply.body, series).value_or(-1);
  }

  TempDir dir;
  std::string db = dir.file("accounts.db");
  std::vector<SeedAccount> seeds;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(Resume, ATokenLogsInOnceWithoutThePasswordAndTakesOverTheOldLink) {
  GameClient before(server->game_port());
  // Silence is the expected answer, so the wait is cut to 300 ms.
  EXPECT_EQ(before.request("3\n0", 300ms), std::nullopt) << "no token before a login";

  GameClient old_link = logged_in(seeds[0]);
  const std::string token = token_of(old_link);
  // Taken after the password login, which adds to this count. The same value after the resume
  // shows that no further job went through the queue where passwords are hashed.
  const double hashed = metric("quendrith_account_queue_wait_seconds_count");

  GameClient new_link(server->game_port());
  EXPECT_EQ(new_link.request("0\n3\nacct00000\n" + token), "0\n5\np00000");
  EXPECT_TRUE(old_link.closed_by_server()) << "one link an account";
  EXPECT_EQ(resume("acct00000", token), "0\n6") << "used once only";
  EXPECT_EQ(metric("quendrith_account_queue_wait_seconds_count"), hashed) << "no hash spent";
  // Still 1 after the second try with the same token, which was refused.
  EXPECT_EQ(metric("quendrith_logins_total{result=\"resumed\"}"), 1);
  EXPECT_EQ(metric("quendrith_players_online"), 1);

  // The resumed link plays on: a trade message reaches it, and it may ask for the next token.
  GameClient other = logged_in(seeds[1]);
  // Sent by p00001 to p00000, whose old link is closed, so it can arrive only if the server now
  // ties the player to the new one.
  other.send("1\n0\np00001\np00000");
  EXPECT_EQ(new_link.receive(), "1\n0\np00001\np00000");
  const std::string next = token_of(new_link);
  EXPECT_NE(next, token);
  // Without a password a nickname cannot be changed: the player logs in again for that.
  EXPECT_EQ(new_link.request("0\n2\nacct00000\n" + seeds[0].password + "\nnewnick"), "0\n12");

  const std::string log = server->log();
  EXPECT_NE(log.find("logged in again as acct00000"), std::string::npos);
  EXPECT_NE(log.find("resume for acct00000 refused: the token was used before"), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos) << "a token is never logged";
  EXPECT_EQ(log.find(next), std::string::npos);
}

TEST_F(Resume, TokensThatAreNotGoodAreAnsweredLikeLogins) {
  GameClient player = logged_in(seeds[0]);
  const std::string token = token_of(player);
  // The key the running server signs with, so tokens made here pass the signature check and fail
  // only for their age or their account.
  const auto key = server::load_or_create_chat_secret(dir.file("resume.key"));
  const auto id = server::OperatorStore(db).account_named("acct00000")->id;
  const auto now = std::chrono::system_clock::now();
  std::string forged = token;
  char& in_signature = forged[forged.size() - 10];
  // Whatever stood there, the character changes: an A becomes B, anything else becomes A. The
  // variable is a reference, so this alters the forged token itself.
  in_signature = in_signature == 'A' ? 'B' : 'A';
  // An expired token gets 12 and not 6, the reply that sends the player back to the password, as
  // for the nickname above. Being 11 minutes old is enough for that.
  const struct {
    const char* name;
    std::string account, token, reply;
  } cases[] = {
      {"for another account", "acct00001", token, "0\n6"},
      {"forged", "acct00000", forged, "0\n6"},
      {"signed with another key", "acct00000",
       server::make_resume_token(server::ChatSecret{}, id, now), "0\n6"},
      {"expired", "acct00000", server::make_resume_token(key, id, now - 11min), "0\n12"},
      {"no account of that name", "acct99999", server::make_resume_token(key, 99999, now), "0\n6"},
      {"nothing", "acct00000", "", "0\n6"},
      {"an account name of a wrong length", "a", token, "0\n6"},
  };
  for (const auto& c : cases) EXPECT_EQ(resume(c.account, c.token), c.reply) << c.name;
  // None of those spent the good one.
  EXPECT_EQ(resume("acct00000", token), "0\n5\np00000");
  EXPECT_EQ(metric("quendrith_logins_total{result=\"expired\"}"), 1);
  // Seven cases, less the expired one, which has its own label.
  EXPECT_EQ(metric("quendrith_logins_total{result=\"refused\"}"), 6);
}

TEST_F(Resume, TokensOutliveARestartButNotABan) {
  GameClient first = logged_in(seeds[0]);
  GameClient second = logged_in(seeds[1]);
  const std::string first_token = token_of(first);
  const std::string second_token = token_of(second);
  // Both tokens were issued before the stop, so the next server has to accept them without having
  // made them.
  stop();
  EXPECT_TRUE(first.closed_by_server());
  start();
  EXPECT_EQ(resume("acct00000", first_token), "0\n5\np00000");
  const auto banned = run_admin(dir.file("admin/accounts.sock"), {"ban", "acct00001", "作弊"});
  ASSERT_EQ(banned.exit, 0) << banned.err;
  // The token is as good as the first one, so only the ban can be the cause. The reply does not
  // say so; the log does.
  EXPECT_EQ(resume("acct00001", second_token), "0\n6");
  EXPECT_NE(server->log().find("resume for acct00001 refused: banned until lifted"),
            std::string::npos);
}

}  // namespace
}  // namespace quendrith::testkit
