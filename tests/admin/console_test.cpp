// The operator's console against the real server with players logged in: each command's answer
// and exit code, what the players get, and the log of every action.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "admin_support.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

// The search resumes one character after each hit, not after the whole needle, so overlapping
// matches count too: "aa" occurs twice in "aaa". Tests use the count where a log line must appear
// exactly once or not at all.
int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Each test gets a folder, a database and a socket path of its own, but no server until it calls
// start(), so it can prepare the folder or choose arguments first. The server is declared last and
// so destroyed first, while the folder object still exists.
class Console : public testing::Test {
 protected:
  // The accounts are written before a server opens the database. Tests count on their numbering:
  // seeds[0] is acct00000 with the nickname p00000, seeds[1] is acct00001 with p00001.
  void SetUp() override { seeds = seed_accounts(db, 3); }
  // If the server fails to come up, the constructor throws before the assignment, so the pointer
  // stays null and TearDown has nothing to stop. On a restart, reset the pointer first: otherwise
  // the new server is started while the old one still runs.
  void start(std::vector<std::string> args = {}) {
    server = std::make_unique<ServerProcess>(db, dir.file("server.log"), std::move(args));
  }
  // Goes to the default socket. Tests that need another socket or another user call run_admin
  // themselves.
  AdminRun admin(const std::vector<std::string>& args) { return run_admin(socket, args); }
  GameClient logged_in(const SeedAccount& who) {
    GameClient client(server->game_port());
    // Fields are separated by line feeds: 0 and 1 with account and password ask for a login, 0 and
    // 5 with the nickname grant it. EXPECT is used because ASSERT cannot return from a function
    // that has a result, so a failed login still hands back the client.
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    return client;
  }
  // A test that leaves its server running also checks that it shuts down in good order. Tests that
  // stop it themselves reset the pointer so that this is skipped.
  void TearDown() override {
    if (server) {
      const auto status = server->stop();
      // The order of the checks matters: a status must have been obtained, and the exit code means
      // something only if the process ended by exiting and not by a signal.
      EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
    }
  }

  // Must stay above the two paths below, whose initialisers call it; members are initialised in
  // the order they are declared.
  TempDir dir;
  std::string db = dir.file("accounts.db");
  std::string socket = dir.file("admin/accounts.sock");  // the default beside the database
  std::vector<SeedAccount> seeds;
  std::unique_ptr<ServerProcess> server;
};

// The third seeded account never logs in, so p00002 stands for a known player who is offline (exit
// 0), while "nobody" is a name no account has (exit 1).
TEST_F(Console, OnlineWhoBroadcastAndKickWithTwoPlayers) {
  start();
  GameClient first = logged_in(seeds[0]);
  GameClient second = logged_in(seeds[1]);

  const auto online = admin({"online"});
  ASSERT_EQ(online.exit, 0) << online.err;
  // The columns are separated by tabs: nickname, account, address. The closing tab shows that more
  // follows, which the test leaves open.
  EXPECT_NE(online.out.find("p00000\tacct00000\t127.0.0.1\t"), std::string::npos) << online.out;
  EXPECT_NE(online.out.find("p00001\tacct00001\t127.0.0.1\t"), std::string::npos) << online.out;
  EXPECT_NE(online.out.find("2 players online"), std::string::npos);

  const auto who = admin({"who", "p00001"});
  EXPECT_EQ(who.exit, 0);
  EXPECT_NE(who.out.find("p00001: online\naccount acct00001"), std::string::npos) << who.out;
  const auto offline = admin({"who", "p00002"});
  EXPECT_EQ(offline.exit, 0);
  EXPECT_NE(offline.out.find("p00002: offline"), std::string::npos) << offline.out;
  EXPECT_EQ(admin({"who", "nobody"}).exit, 1);

  // Words are joined, and a line break would make a second field.
  const auto sent = admin({"broadcast", "今晚十点", "维护\n半小时"});
  EXPECT_EQ(sent.exit, 0) << sent.err;
  EXPECT_NE(sent.out.find("sent to 2 players in the game"), std::string::npos) << sent.out;
  // The first two fields tell the client what it got: 3 and 2 announce a broadcast, 3 and 1 a
  // kick. The text has to stay in one field after them.
  EXPECT_EQ(first.receive(), "3\n2\n今晚十点 维护 半小时");
  EXPECT_EQ(second.receive(), "3\n2\n今晚十点 维护 半小时");

  const auto kicked = admin({"kick", "p00001", "刷屏", "太多"});
  EXPECT_EQ(kicked.exit, 0) << kicked.err;
  // The reason is read before the close is checked, which shows that the player learns why before
  // the link ends.
  EXPECT_EQ(second.receive(), "3\n1\n刷屏 太多");
  EXPECT_TRUE(second.closed_by_server());
  EXPECT_EQ(admin({"kick", "p00001"}).exit, 1) << "offline at once";
  const auto after = admin({"online"});
  EXPECT_EQ(after.out.find("p00001"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("1 player online"), std::string::npos) << after.out;
  // A kick is no ban: the player may come back, and the one left plays on.
  GameClient back = logged_in(seeds[1]);
  // Fatal on failure, since the two receives below would otherwise wait for a message that was
  // never sent.
  ASSERT_EQ(admin({"broadcast", "欢迎"}).exit, 0);
  EXPECT_EQ(first.receive(), "3\n2\n欢迎");
  EXPECT_EQ(back.receive(), "3\n2\n欢迎");

  const std::string log = server->log();
  // The operator is recorded by name and effective uid. The text searched for stops after the
  // number, so what follows it in the log is not tested.
  EXPECT_NE(log.find("admin " + my_name() + " (uid " + std::to_string(geteuid())),
            std::string::npos)
      << log;
  // The log keeps the command as typed, with the line break written as \x0a, though the players
  // got a space. Each text is found once even where a command ran twice: the later online saw 1
  // player, and the later kick gave no reason and exited with 1.
  for (const char* line :
       {"ran \"online\": exit 0, 2 players online", "ran \"who p00001\": exit 0",
        "ran \"who nobody\": exit 1", "ran \"broadcast 今晚十点 维护\\x0a半小时\": exit 0",
        "ran \"kick p00001 刷屏 太多\": exit 0, kicked p00001"}) {
    EXPECT_EQ(occurrences(log, line), 1) << line << "\n" << log;
  }
}

// Covers a ban until lifted on acct00000, one that runs out on acct00001, and one met with a wrong
// password on acct00002. Each part has its own account so that no ban disturbs another.
TEST_F(Console, BanStopsTheAccountsLoginsUntilLiftedOrRunOut) {
  start();
  GameClient player = logged_in(seeds[0]);
  const auto banned = admin({"ban", "acct00000", "外挂"});
  EXPECT_EQ(banned.exit, 0) << banned.err;
  EXPECT_NE(banned.out.find("banned acct00000 until lifted: 外挂; it was online: kicked"),
            std::string::npos)
      << banned.out;
  EXPECT_EQ(player.receive(), "3\n1\n外挂");
  EXPECT_TRUE(player.closed_by_server());

  GameClient again(server->game_port());
  // The reply is the one a wrong password gets; that a ban was the cause shows only in the log,
  // checked next.
  EXPECT_EQ(again.request("0\n1\nacct00000\n" + seeds[0].password), "0\n6");
  EXPECT_NE(server->log().find("login for acct00000 refused: banned until lifted by " + my_name() +
                               ": 外挂"),
            std::string::npos);
  EXPECT_NE(admin({"who", "p00000"}).out.find("banned until lifted by " + my_name() + ": 外挂"),
            std::string::npos);
  EXPECT_EQ(admin({"unban", "acct00000"}).exit, 0);
  // Sent on the link that was refused before: a refusal leaves it open for another try.
  EXPECT_EQ(again.request("0\n1\nacct00000\n" + seeds[0].password), "0\n5\np00000");
  EXPECT_EQ(admin({"unban", "acct00000"}).exit, 1) << "not banned";

  // A ban with a duration runs out by itself.
  const auto banned_at = std::chrono::steady_clock::now();
  const auto brief = admin({"ban", "acct00001", "3s", "冷静一下"});
  EXPECT_EQ(brief.exit, 0);
  EXPECT_NE(brief.out.find("(3s): 冷静一下"), std::string::npos) << brief.out;
  GameClient other(server->game_port());
  // Shows that the ban is in force before the loop below waits for its end.
  EXPECT_EQ(other.request("0\n1\nacct00001\n" + seeds[1].password), "0\n6");
  std::optional<std::string> reply;
  // Tries again every 250 ms until the answer changes. The limit of 15 seconds makes a ban that
  // never ends fail the test instead of hanging it.
  while (std::chrono::steady_clock::now() - banned_at < std::chrono::seconds(15)) {
    reply = other.request("0\n1\nacct00001\n" + seeds[1].password);
    if (reply != "0\n6") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(reply, "0\n5\np00001");
  // Guards against a ban that ends far too soon. The bound is 2 seconds and not 3 because time
  // counted in whole seconds can cut a ban short: set at 10.9 but counted from 10, it ends at
  // 13.0, after 2.1 seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - banned_at, std::chrono::seconds(2));

  EXPECT_EQ(admin({"ban", "noaccount"}).exit, 1);
  // The wrong password still gets the usual answer: a stranger learns nothing of a ban.
  EXPECT_EQ(admin({"ban", "acct00002", "2h"}).exit, 0);
  GameClient stranger(server->game_port());
  EXPECT_EQ(stranger.request("0\n1\nacct00002\nwrongpass"), "0\n6");
  // Neither the reply nor the log treats the wrong password as a meeting with the ban; with the
  // right password such a line is written, as for acct00000 above.
  EXPECT_EQ(occurrences(server->log(), "login for acct00002 refused: banned"), 0);
}

// The exit code tells the cases apart: 2 for a command that is badly put, 1 for a good one that
// cannot be carried out, 3 when the console does not get through to a server.
TEST_F(Console, WrongUsageAndWhatCannotBeDone) {
  start();
  // The broadcast of 201 characters is one over the limit, and the byte ff is not UTF-8. "soon" is
  // no duration, while "5m" is one, so that mute gets past the usage check and fails with 1
  // instead.
  const struct {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{}, 2},
      {{"frob"}, 2},
      {{"who"}, 2},
      {{"who", "a", "b"}, 2},
      {{"broadcast"}, 2},
      {{"broadcast", std::string(201, 'x')}, 2},
      {{"broadcast", "\xff"}, 2},
      {{"kick"}, 2},
      {{"mute", "p00000"}, 2},
      {{"mute", "p00000", "soon"}, 2},
      {{"mute", "p00000", "5m"}, 1},  // no chat server
      {{"unban"}, 2},
      {{"backup"}, 2},
      {{"help"}, 0},
  };
  for (const auto& c : cases) {
    const auto run = admin(c.args);
    EXPECT_EQ(run.exit, c.exit) << ::testing::PrintToString(c.args) << run.out << run.err;
  }
  // No server listens at this path.
  EXPECT_EQ(run_admin(dir.file("admin/none.sock"), {"online"}).exit, 3);
}

TEST_F(Console, OnlyTheServersUserAndRootGetIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to try another user";
  start();
  const uid_t nobody = 65534;
  // The third argument is the user that runs the console. Here the file permissions alone stop it,
  // before the server sees a connection.
  const auto shut_out = run_admin(socket, {"online"}, nobody);
  EXPECT_EQ(shut_out.exit, 3) << shut_out.err;
  EXPECT_NE(shut_out.err.find("Permission denied"), std::string::npos) << shut_out.err;
  // With the folder and the socket opened up, the peer's credentials still keep it out.
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(dir.file("admin").c_str(), 0755), 0);
  // On Linux, connecting to a Unix socket takes write permission on its file and search permission
  // on the folders above it. With all of that granted, the refusal below can come only from the
  // server's own check.
  ASSERT_EQ(chmod(socket.c_str(), 0666), 0);
  const auto refused = run_admin(socket, {"kick", "p00000"}, nobody);
  EXPECT_EQ(refused.exit, 3);
  EXPECT_NE(refused.err.find("not allowed"), std::string::npos) << refused.err;
  EXPECT_NE(server->log().find("console: refused nobody (uid 65534"), std::string::npos);
  // The connection was refused before its command ran, so the log has no entry for the kick.
  EXPECT_EQ(server->log().find("ran \"kick"), std::string::npos);
}

// The steps build on each other: a folder that is too open, the same folder put right, a second
// server beside the first, and a first server that dies without tidying up.
TEST_F(Console, TheFolderMustBeTheServersAloneAndTheSocketItsOwn) {
  // The folder is made before the server can make it. The umask is taken off this mode, so the 755
  // expected in the message needs one such as 022.
  ASSERT_EQ(mkdir(dir.file("admin").c_str(), 0755), 0);
  EXPECT_THROW(start(), std::runtime_error);
  // Read from the file itself, because start() threw and there is no server object to ask for its
  // log.
  std::ifstream log(dir.file("server.log"));
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("has mode 755: others could reach the console; chmod 700 it"),
            std::string::npos)
      << text.str();

  ASSERT_EQ(chmod(dir.file("admin").c_str(), 0700), 0);
  start();
  // A second server on the same socket is refused; once the first is gone for good, the next
  // one takes over the socket file it left.
  EXPECT_THROW(ServerProcess(db, dir.file("second.log"),
                             {"--admin-socket", socket, "--db", dir.file("other.db")}),
               std::runtime_error);
  {
    // Another database in the same folder has a socket of its own.
    ServerProcess other(dir.file("other.db"), dir.file("other.log"));
    // The socket is named after the database file: accounts.db gets accounts.sock, other.db gets
    // other.sock.
    EXPECT_EQ(run_admin(dir.file("admin/other.sock"), {"online"}).exit, 0);
  }
  // SIGKILL cannot be caught, so the server has no chance to remove its socket file.
  ASSERT_EQ(kill(server->pid(), SIGKILL), 0);
  // The process must be gone before the next start, or that would be one more second server on a
  // socket in use.
  server->wait();
  server.reset();
  start();
  EXPECT_EQ(admin({"online"}).exit, 0);
}

// A crowd registers and logs in while the backup is made; then the copy is run as a database of
// its own and must accept both an old and a new account.
TEST_F(Console, ABackupTakenUnderLoadRestoresAndLogsIn) {
  start();
  std::atomic<bool> playing{true};
  std::atomic<int> registered{0};
  std::thread crowd([&] {
    for (int i = 0; playing; ++i) {
      GameClient c(server->game_port(), "127.0.1." + std::to_string(1 + i % 200));
      char account[16];
      std::snprintf(account, sizeof account, "new%05d", i);
      // Only a confirmed registration counts, since the test below waits for three of them before
      // it asks for a backup.
      if (c.request("0\n0\n" + std::string(account) + "\npassword1") == "0\n2") ++registered;
      c.request("0\n1\n" + std::string(account) + "\npassword1");
    }
  });
  GameClient player = logged_in(seeds[0]);
  while (registered < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto backup = admin({"backup", dir.file("backups/copy.db")});
  // Code 4 marks a backup that was asked for correctly but could not be written.
  EXPECT_EQ(backup.exit, 4) << "no such folder: " << backup.out;
  ASSERT_EQ(mkdir(dir.file("backups").c_str(), 0700), 0);
  const auto done = admin({"backup", dir.file("backups/copy.db")});
  // Cleared only once the backup has returned, so that registrations go on the whole time it is
  // being made.
  playing = false;
  crowd.join();
  ASSERT_EQ(done.exit, 0) << done.err;
  EXPECT_NE(done.out.find("bytes written to " + dir.file("backups/copy.db")), std::string::npos);
  ASSERT_EQ(admin({"broadcast", "备份完成"}).exit, 0);
  EXPECT_EQ(player.receive(), "3\n2\n备份完成") << "the player was never cut off";
  const auto status = server->stop();
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  server.reset();

  TempDir fresh;
  // The copy is opened directly as the database, with log and socket in another folder, so nothing
  // left beside the old database can help it.
  ServerProcess restored(dir.file("backups/copy.db"), fresh.file("server.log"),
                         {"--admin-socket", fresh.file("admin/restored.sock")});
  GameClient seeded(restored.game_port());
  EXPECT_EQ(seeded.request("0\n1\nacct00001\n" + seeds[1].password), "0\n5\np00001");
  GameClient newcomer(restored.game_port());
  // This account was registered before the backup began, as the crowd works in order and three
  // registrations were awaited. It has no nickname yet, hence the empty last field.
  EXPECT_EQ(newcomer.request("0\n1\nezd96217\nbgjjevze4"), "0\n5\n");
}

TEST_F(Console, JsonLogsCarryEveryActionAsAnEvent) {
  start({"--log-format", "json"});
  GameClient player = logged_in(seeds[0]);
  ASSERT_EQ(admin({"kick", "p00000", "测试"}).exit, 0);
  EXPECT_TRUE(player.closed_by_server());
  // The server is stopped before its log is read, or the server.stop event would not be there yet.
  const auto status = server->stop();
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  std::istringstream lines(server->log());
  server.reset();
  std::vector<std::string> events;
  int lines_read = 0;
  for (std::string line; std::getline(lines, line); ++lines_read) {
    // The last argument turns exceptions off: a line that is not JSON gives a discarded value,
    // which is no object, and the check below prints that line.
    const auto value = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(value.is_object()) << line;
    ASSERT_TRUE(value["time"].is_string() && value["level"].is_string() &&
                value["event"].is_string() && value["fields"].is_object())
        << line;
    EXPECT_TRUE(value["fields"]["message"].is_string()) << line;
    events.push_back(value["event"]);
    // One command was run, so any admin event has to be that kick.
    if (value["event"] == "admin") {
      EXPECT_EQ(value["fields"]["user"], my_name());
      EXPECT_EQ(value["fields"]["command"], "kick");
      EXPECT_EQ(value["fields"]["exit"], 0);
      EXPECT_EQ(value["fields"]["line"], "kick p00000 测试");
    }
  }
  EXPECT_GT(lines_read, 3);
  for (const char* event : {"server.start", "login.ok", "admin", "server.stop"}) {
    EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
  }
}

}  // namespace
}  // namespace quendrith::testkit
