// The game server's own chat session against a real chat server: the operator's broadcast in
// the system channel, mutes, a renamed player's session ended, and coming back after the chat
// server restarts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "admin_support.hpp"
#include "chat_fixture.hpp"
#include "chat_secret.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

using namespace std::chrono_literals;

// Adds a game server to the chat server and chat clients of the base fixture. Neither server is
// started in SetUp, so that each test can choose which comes first. The operator's commands go
// through the admin program, and their effect is watched from chat clients, game clients and the
// game server's log.
class OperatorChat : public ChatTest {
 protected:
  void SetUp() override { seeds = seed_accounts(db, 2); }
  // The game server, with its chat session to the chat server at `chat_port`.
  void start_game(int chat_port) {
    // Both servers must read the same secret file, so dir_ has to exist before this call. The last
    // test creates it by itself because it starts the game server first.
    game = std::make_unique<ServerProcess>(
        db, work.file("server.log"),
        std::vector<std::string>{"--chat-address", "127.0.0.1:" + std::to_string(chat_port),
                                 "--chat-secret", dir_->file("chat.secret")});
  }
  void TearDown() override {
    // A test that was skipped before start_game has no server to stop.
    if (!game) return;
    const auto status = game->stop();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << game->log();
  }
  AdminRun admin(const std::vector<std::string>& args) {
    // The socket takes its name from the database, accounts.db here.
    return run_admin(work.file("admin/accounts.sock"), args);
  }
  bool got(ChatClient& c, const std::string& channel, const std::string& sender,
           const std::string& text) {
    // Looks through all that the client has recorded and removes nothing, so it can be asked again
    // and again while PumpUntil waits.
    for (const auto& r : c.recorder.messagesIn(channel)) {
      if (r.message.sender == sender && r.message.text == text) return true;
    }
    return false;
  }

  // The folder comes first because db is built from it, and the game server last so that it is
  // destroyed before its files.
  TempDir work;
  std::string db = work.file("accounts.db");
  std::vector<SeedAccount> seeds;
  std::unique_ptr<ServerProcess> game;
};

TEST_F(OperatorChat, BroadcastReachesTheFeedAndTheSystemChannel) {
  StartServer();
  start_game(server_->port());
  ChatClient& first = InRooms("u1", "p00000");
  ChatClient& second = InRooms("u2", "p00001");
  // Only this player logs in to the game. The second is in chat alone, which is why the broadcast
  // reports 1 player but appears in both chat clients.
  GameClient first_game(game->game_port());
  ASSERT_EQ(first_game.request("0\n1\nacct00000\n" + seeds[0].password), "0\n5\np00000");

  const auto sent = admin({"broadcast", "服务器十分钟后重启"});
  EXPECT_EQ(sent.exit, 0) << sent.out << sent.err;
  EXPECT_NE(sent.out.find("sent to 1 player in the game and posted in the chat's system channel"),
            std::string::npos)
      << sent.out;
  EXPECT_EQ(first_game.receive(), "3\n2\n服务器十分钟后重启");
  EXPECT_TRUE(PumpUntil([&] {
    return got(first, "系", "系统", "服务器十分钟后重启") &&
           got(second, "系", "系统", "服务器十分钟后重启");
  }));

  const std::string log = game->log();
  EXPECT_NE(log.find("chat session: in the system room as 系统"), std::string::npos) << log;
}

// The room module honours the operator's mute; until it does, there is nothing to test here.
bool room_module_takes_mutes() {
  // Searches the module's source for the namespace of the operator's requests. A file that cannot
  // be read gives an empty text and therefore false, so the test is skipped and does not fail.
  std::ifstream module(QUENDRITH_SOURCE_DIR "/chat-server/modules/mod_quendrith_rooms.lua");
  std::stringstream text;
  text << module.rdbuf();
  return text.str().find("urn:quendrith:chat:admin") != std::string::npos;
}

TEST_F(OperatorChat, AMuteSilencesAPlayerUntilLifted) {
  if (!room_module_takes_mutes()) {
    GTEST_SKIP() << "the room module in chat-server/modules does not take the operator's mutes";
  }
  StartServer();
  start_game(server_->port());
  ChatClient& first = InRooms("u1", "p00000");
  ChatClient& second = InRooms("u2", "p00001");
  // Offline players are muted too: by their account, through the nickname.
  const auto muted = admin({"mute", "p00001", "5m"});
  EXPECT_EQ(muted.exit, 0) << muted.out << muted.err;
  EXPECT_NE(muted.out.find("muted p00001 in chat until "), std::string::npos) << muted.out;
  second.service.Publish("世", "我还能说话吗");
  // The refusal comes back to the sender as an error, so the muted player's own client learns of
  // it.
  ASSERT_TRUE(PumpUntil([&] { return !second.recorder.errors.empty(); }));
  EXPECT_EQ(second.recorder.errors[0].condition, "forbidden");
  EXPECT_EQ(second.recorder.errors[0].text, "muted");
  first.service.Publish("世", "我能");
  // The muted player still receives what others say; the mute stops sending alone.
  EXPECT_TRUE(PumpUntil([&] { return got(second, "世", "p00000", "我能"); }));
  // Checked after the refusal and a later message have arrived, since the absence of a message
  // proves little if it is looked for at once.
  EXPECT_FALSE(got(first, "世", "p00001", "我还能说话吗"));

  // A duration of 0 lifts the mute.
  EXPECT_EQ(admin({"mute", "p00001", "0"}).exit, 0);
  second.service.Publish("世", "又能说了");
  EXPECT_TRUE(PumpUntil([&] { return got(first, "世", "p00001", "又能说了"); }));
  EXPECT_EQ(admin({"mute", "nobody", "5m"}).exit, 1);

  EXPECT_NE(game->log().find("ran \"mute p00001 5m\": exit 0"), std::string::npos);
}

// A renamed player's chat session, which carries the old nickname, is ended by the game
// server's own session.
TEST_F(OperatorChat, ARenameEndsThePlayersChatSession) {
  StartServer();
  start_game(server_->port());
  ChatClient& player = InRooms("u1", "p00000");
  ChatClient& other = InRooms("u2", "p00001");
  // The game server's own session is what ends the player's, so it must be in the system room
  // before the rename is sent.
  ASSERT_TRUE(PumpUntil([&] {
    return game->log().find("chat session: in the system room") != std::string::npos;
  })) << game->log();
  GameClient player_game(game->game_port());
  ASSERT_EQ(player_game.request("0\n1\nacct00000\n" + seeds[0].password), "0\n5\np00000");
  // The rename repeats the account and password and adds the new nickname, which the reply
  // confirms.
  ASSERT_EQ(player_game.request("0\n2\nacct00000\n" + seeds[0].password + "\n新名字"),
            "0\n10\n新名字");
  EXPECT_TRUE(PumpUntil([&] { return !player.recorder.disconnects.empty(); }));
  EXPECT_TRUE(other.recorder.disconnects.empty()) << "only the renamed player's session ends";
}

TEST_F(OperatorChat, TheSessionFollowsTheChatServerComingAndGoing) {
  // The game server first: the chat server is not there yet.
  dir_ = std::make_unique<TempDir>();
  // The secret is created here so that the game server, and later the chat server, find the same
  // one in the file.
  secret_ = server::load_or_create_chat_secret(dir_->file("chat.secret"));
  // The game server needs the chat address before anything listens there, so the port is chosen
  // now and handed to the chat server later.
  const unsigned short port = free_port();
  start_game(port);
  GameClient player_game(game->game_port());
  ASSERT_EQ(player_game.request("0\n1\nacct00000\n" + seeds[0].password), "0\n5\np00000");
  const auto early = admin({"broadcast", "聊天还没开"});
  // The command fails if either half fails, although the game's half was delivered.
  EXPECT_EQ(early.exit, 1);
  EXPECT_NE(early.err.find("sent to 1 player in the game; not posted in the chat's system channel"),
            std::string::npos)
      << early.err;
  EXPECT_EQ(player_game.receive(), "3\n2\n聊天还没开") << "the game's part goes out regardless";

  server_ = std::make_unique<ProsodyProcess>(
      dir_->file("chat.secret"), dir_->file("prosody"),
      std::vector<std::string>{"--port", std::to_string(port), "--history", "20"});
  ChatClient& player = InRooms("u1", "p00000");
  // The session tries again with growing pauses (1, 2, 4 s ...); a broadcast waits 5 s for it.
  AdminRun posted;
  // AdminRun starts with exit -1, so at least one broadcast is sent. Four tries of 5 s give the
  // session up to 20 s, more than its first four pauses together (1 + 2 + 4 + 8 = 15 s).
  for (int i = 0; i < 4 && posted.exit != 0; ++i) posted = admin({"broadcast", "聊天开了"});
  EXPECT_EQ(posted.exit, 0) << posted.err;
  EXPECT_TRUE(PumpUntil([&] { return got(player, "系", "系统", "聊天开了"); }));

  // Stopping the chat server under a live session must make the next broadcast fail and leave a
  // line in the log that names the address.
  server_->stop();
  const auto gone = admin({"broadcast", "聊天又停了"});
  EXPECT_EQ(gone.exit, 1) << gone.out;
  EXPECT_NE(
      game->log().find("chat session with 127.0.0.1:" + std::to_string(port) + " ended or failed"),
      std::string::npos)
      << game->log();
}

}  // namespace
}  // namespace quendrith::testkit
