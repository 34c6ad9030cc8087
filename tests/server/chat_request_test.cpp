// The chat login over the wire: "2\n0" on the real server, and the secret it signs with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <variant>

#include "chat_secret.hpp"
#include "chat_token.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

using server::ChatClaims;

// Whole seconds, the unit in which `claims.expires` is compared.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Starting the server is left to each test, so that accounts can be seeded into the database first
// and the arguments can differ.
class ChatRequest : public testing::Test {
 protected:
  void start(std::vector<std::string> args) {
    server = std::make_unique<ServerProcess>(db, dir.file("server.log"), std::move(args));
  }
  void TearDown() override {
    if (server) {
      // Also runs after a test has called `stop()` itself, so a repeated `stop()` must still
      // return the exit status. A test that resets `server` skips this check.
      const auto status = server->stop();
      EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
    }
  }

  TempDir dir;
  std::string db = dir.file("accounts.db");
  std::string secret_path = dir.file("chat.secret");
  std::unique_ptr<ServerProcess> server;
};

TEST_F(ChatRequest, ALoggedInPlayerWithANicknameGetsATokenForThatNickname) {
  const auto players = seed_accounts(db, 2);
  start({"--chat-secret", secret_path});
  // Loads the same file the server was given, so the test can verify the server's tokens with the
  // same key.
  const server::ChatSecret secret = server::load_or_create_chat_secret(secret_path);

  GameClient a(server->game_port());
  ASSERT_EQ(a.request("0\n1\n" + players[0].account + "\n" + players[0].password),
            "0\n5\n" + players[0].nickname);
  const auto reply = a.request("2\n0");
  ASSERT_TRUE(reply);
  const std::string prefix = "2\n0\n";
  ASSERT_EQ(reply->rfind(prefix, 0), 0u) << *reply;
  // The reply is the prefix, the chat user, a newline and the token. For "2\n0\nu7\nTOKEN" the
  // prefix takes 4 characters, `user_end` is 6, the user is "u7" and the token starts at 7.
  const auto user_end = reply->find('\n', prefix.size());
  ASSERT_NE(user_end, std::string::npos);
  const std::string user = reply->substr(prefix.size(), user_end - prefix.size());
  const std::string token = reply->substr(user_end + 1);
  EXPECT_EQ(user.rfind('u', 0), 0u);
  EXPECT_EQ(token.find('\n'), std::string::npos);

  const auto verified = server::verify_chat_token(secret, token, unix_now());
  ASSERT_TRUE(std::holds_alternative<ChatClaims>(verified));
  const auto& claims = std::get<ChatClaims>(verified);
  EXPECT_EQ(claims.user, user);
  EXPECT_EQ(claims.nickname, players[0].nickname);
  // Tokens last 300 seconds; the tolerance of 5 absorbs the time between signing and this check.
  EXPECT_NEAR(static_cast<double>(claims.expires - unix_now()), 300, 5);

  // Another account gets its own chat user and nickname; a field the client adds changes
  // nothing (the request is dropped whole).
  GameClient b(server->game_port());
  ASSERT_EQ(b.request("0\n1\n" + players[1].account + "\n" + players[1].password),
            "0\n5\n" + players[1].nickname);
  // Sent without waiting, since no answer is expected. Had the server answered it, the next
  // `request` would pick up that reply and the real one would still be queued for the final
  // `receive` to find.
  b.send("2\n0\n" + players[0].nickname);
  const auto other = b.request("2\n0");
  ASSERT_TRUE(other);
  const auto other_fields = other->substr(prefix.size());
  const auto other_user = other_fields.substr(0, other_fields.find('\n'));
  const auto other_claims = server::verify_chat_token(
      secret, other_fields.substr(other_fields.find('\n') + 1), unix_now());
  ASSERT_TRUE(std::holds_alternative<ChatClaims>(other_claims)) << *other;
  EXPECT_NE(other_user, user);
  EXPECT_EQ(std::get<ChatClaims>(other_claims).user, other_user);
  EXPECT_EQ(std::get<ChatClaims>(other_claims).nickname, players[1].nickname);
  EXPECT_EQ(b.receive(std::chrono::milliseconds(200)), std::nullopt) << "one reply only";

  server->stop();
  const std::string log = server->log();
  // The text after the last dot is the signature, without which the rest of a token cannot be
  // verified. The log is read after the stop so that it covers the whole run.
  EXPECT_EQ(log.find(token.substr(token.rfind('.') + 1)), std::string::npos) << log;
}

TEST_F(ChatRequest, NoTokenWithoutALoginOrANickname) {
  start({"--chat-secret", secret_path});
  GameClient a(server->game_port());
  // A refused request gets no reply at all, so the test can only wait a while and expect silence.
  a.send("2\n0");
  EXPECT_EQ(a.receive(std::chrono::milliseconds(300)), std::nullopt);
  ASSERT_EQ(a.request("0\n0\nqxrobjc5\niennfvib7"), "0\n2");
  // The login succeeds, but the nickname field after the last newline is empty, which is the state
  // the next request is refused for.
  ASSERT_EQ(a.request("0\n1\ntzacyni3\nmztotygv3"), "0\n5\n");
  a.send("2\n0");
  EXPECT_EQ(a.receive(std::chrono::milliseconds(300)), std::nullopt);
  // The connection goes on as before, and once the nickname is set the token comes.
  ASSERT_EQ(a.request("0\n2\naccount1\npassword1\n甲"), "0\n10\n甲");
  const auto reply = a.request("2\n0");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->rfind("2\n0\nu", 0), 0u) << *reply;
  server->stop();
  const std::string log = server->log();
  // Both refusals look alike to the client, so only the log shows that each one happened for its
  // own reason.
  EXPECT_NE(log.find("before logging in; no token"), std::string::npos) << log;
  EXPECT_NE(log.find("without a nickname; no token"), std::string::npos) << log;
}

TEST_F(ChatRequest, TheSecretIsMadeNextToTheDatabaseAndABadOneStopsTheStart) {
  // No secret path is passed, so the server has to choose one itself; `secret_path` lies in the
  // same directory as the database.
  start({});
  std::ifstream made(secret_path);
  std::string hex;
  made >> hex;
  EXPECT_EQ(hex.size(), 64u);
  struct stat info {};
  ASSERT_EQ(stat(secret_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  server->stop();
  // With the pointer empty, `TearDown` leaves this server alone; the second start below runs
  // outside the fixture and is expected to fail.
  server.reset();

  // Readable by others: the server refuses to start, names the file and never shows the secret.
  chmod(secret_path.c_str(), 0644);
  // popen captures standard output only, so 2>&1 is needed to see error messages as well. The read
  // loop ends when the process closes its output, which means that a server that did start would
  // block the test here.
  FILE* pipe = popen(
      (std::string(QUENDRITH_SERVER_BINARY) + " --game-port 0 --relay-port 0 --db " + db + " 2>&1")
          .c_str(),
      "r");
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // pclose returns a wait status, not a plain exit code, so it has to be unpacked with the W
  // macros.
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
  EXPECT_NE(out.find(secret_path), std::string::npos) << out;
  EXPECT_EQ(out.find(hex), std::string::npos) << out;
  EXPECT_EQ(out.find("game-port"), std::string::npos) << out;
}

}  // namespace
}  // namespace quendrith::testkit
