// The server-held characters through the real quendrith-server, spoken to as clients speak:
// the duplication a save file put back would make, a commit one side never received, a kill -9
// in the middle of a commit, and the stored copy handed back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "character_fixture.hpp"
#include "protocol/bodies.hpp"
#include "protocol/fields.hpp"
#include "protocol/record_parts.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

constexpr auto kQuiet = std::chrono::milliseconds(200);
constexpr int kSword = 7, kShield = 2, kHelmet = 0;

TestCharacter with_bag(std::vector<SavedItem> bag, int exp = 40) {
  TestCharacter c;
  c.level = 6;
  c.exp = exp;
  c.bag = std::move(bag);
  return c;
}

class ServerCharacters : public testing::Test {
 protected:
  void SetUp() override {
    players = seed_accounts(db, 3);
    std::ofstream(catalogue) << catalogue_json(10);
    start();
    A = players[0].nickname;
    B = players[1].nickname;
    C = players[2].nickname;
  }
  void TearDown() override {
    if (!server) return;
    EXPECT_TRUE(server->running()) << server->log();
    const auto status = server->stop();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
  }
  // The server as built (or, with `fault_at`, the build that dies at that fault point).
  void start(const std::string& fault_at = "") {
    if (!fault_at.empty()) {
      setenv("QUENDRITH_SERVER_BINARY", QUENDRITH_FAULTS_SERVER_BINARY, 1);
      setenv("QUENDRITH_FAULT_AT", fault_at.c_str(), 1);
    }
    server = std::make_unique<ServerProcess>(
        db, dir.file("server.log"), std::vector<std::string>{"--item-catalogue", catalogue});
    unsetenv("QUENDRITH_SERVER_BINARY");
    unsetenv("QUENDRITH_FAULT_AT");
  }
  GameClient logged_in(const SeedAccount& who) {
    GameClient client(server->game_port());
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    return client;
  }
  static void open_trade(GameClient& a, const std::string& x, GameClient& b, const std::string& y) {
    a.send("1\n0\n" + x + "\n" + y);
    ASSERT_EQ(b.receive(), "1\n0\n" + x + "\n" + y);
    b.send("1\n1\n" + x + "\n" + y);
    ASSERT_EQ(a.receive(), "1\n1\n" + y + "\n" + x);
  }
  static void offer(GameClient& from, const std::string& x, GameClient& to, const std::string& y,
                    int item) {
    from.send(q::protocol::TradeAddItem(x, y, item));
    EXPECT_EQ(to.receive(), "1\n3\n" + x + "\n" + std::to_string(item));
  }
  static void hop(GameClient& from, const std::string& kind, const std::string& x, GameClient& to,
                  const std::string& y) {
    from.send("1\n" + kind + "\n" + x + "\n" + y);
    EXPECT_EQ(to.receive(), "1\n" + kind + "\n" + x + "\n" + y) << "kind " << kind;
  }
  // Both lock; `b` confirms, then `a`, whose "7" completes the trade.
  static void lock_and_confirm(GameClient& a, const std::string& x, GameClient& b,
                               const std::string& y) {
    hop(a, "5", x, b, y);
    hop(b, "5", y, a, x);
    hop(b, "7", y, a, x);
  }
  // The commits owed to `client`'s account, as their fields.
  static std::vector<std::vector<std::string>> commits_owed(GameClient& client) {
    client.send(q::protocol::CharacterCommitsAsk());
    std::vector<std::vector<std::string>> out;
    while (auto message = client.receive(kQuiet)) {
      out.push_back(q::protocol::SplitFields<std::string>(*message));
    }
    return out;
  }
  std::string stored(int player) {
    sqlite3* raw = nullptr;
    std::string record;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql =
        "SELECT record FROM characters JOIN accounts ON id = account_id"
        " WHERE nickname = '" +
        players[static_cast<std::size_t>(player)].nickname + "'";
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      record = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return record;
  }

  TempDir dir;
  std::string db = dir.file("game.db");
  std::string catalogue = dir.file("catalogue.json");
  std::vector<SeedAccount> players;
  std::unique_ptr<ServerProcess> server;
  std::string A, B, C;
};

TEST_F(ServerCharacters, ASwordGivenAwayCannotBeOfferedAgainFromTheOldSave) {
  const TestCharacter a_old = with_bag({{kSword, 0, 0}, {kHelmet, 1, 0}});
  const TestCharacter a_after = with_bag({{kShield, 0, 0}, {kHelmet, 1, 0}});
  const TestCharacter b_after = with_bag({{kSword, 0, 0}});
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  GameClient c = logged_in(players[2]);
  ASSERT_EQ(upload(a, record_json(a_old)), "0");
  ASSERT_EQ(upload(b, record_json(with_bag({{kShield, 0, 0}}))), "0");
  ASSERT_EQ(upload(c, record_json(with_bag({}))), "0");

  // The honest trade, as before: A's sword for B's shield.
  open_trade(a, A, b, B);
  offer(a, A, b, B, kSword);
  offer(b, B, a, A, kShield);
  lock_and_confirm(a, A, b, B);
  a.send("1\n7\n" + A + "\n" + B);
  EXPECT_EQ(b.receive(), "1\n7\n" + A + "\n" + B);
  EXPECT_EQ(a.receive(), "4\n3\n1\n" + B + "\n7\n2");
  EXPECT_EQ(a.receive(), "1\n9\n" + B + "\n" + A);
  EXPECT_EQ(b.receive(), "4\n3\n1\n" + A + "\n2\n7");
  EXPECT_EQ(b.receive(), "1\n9\n" + A + "\n" + B);
  // Both stored copies changed with the trade, before either heard of it.
  EXPECT_EQ(stored(0), record_json(a_after));
  EXPECT_EQ(stored(1), record_json(b_after));
  // Both clients save and upload what they now hold.
  EXPECT_EQ(upload(a, record_json(a_after)), "0");
  EXPECT_EQ(upload(b, record_json(b_after)), "0");
  EXPECT_TRUE(commits_owed(a).empty());

  // A puts the old save file back: its upload is refused, and the sword offered from it with
  // it. The partner never sees it; A is told.
  EXPECT_EQ(upload(a, record_json(a_old)), "7");
  open_trade(a, A, c, C);
  a.send(q::protocol::TradeAddItem(A, C, kSword));
  EXPECT_EQ(a.receive(), "4\n4\n7");
  EXPECT_FALSE(c.receive(kQuiet));
  offer(a, A, c, C, kShield);  // what A does own passes
  hop(a, "8", A, c, C);
  // B, who owns the sword now, trades it on.
  open_trade(b, B, c, C);
  offer(b, B, c, C, kSword);
  EXPECT_NE(server->log().find("refused (code 7)"), std::string::npos) << server->log();
}

TEST_F(ServerCharacters, ACommitOneSideNeverReceivedIsAppliedAtItsNextLogin) {
  const TestCharacter a_old = with_bag({{kSword, 0, 0}});
  const TestCharacter a_after = with_bag({{kShield, 0, 0}});
  GameClient b = logged_in(players[1]);
  ASSERT_EQ(upload(b, record_json(with_bag({{kShield, 3, 0}}))), "0");
  {
    GameClient a = logged_in(players[0]);
    ASSERT_EQ(upload(a, record_json(a_old)), "0");
    open_trade(a, A, b, B);
    offer(a, A, b, B, kSword);
    offer(b, B, a, A, kShield);
    lock_and_confirm(a, A, b, B);
    a.send("1\n7\n" + A + "\n" + B);
  }  // A's link is cut with its "7" on the way: the "9" finds nobody
  EXPECT_EQ(b.receive(), "1\n7\n" + A + "\n" + B);
  const auto b_commit = b.receive();
  ASSERT_TRUE(b_commit && b_commit->rfind("4\n3\n", 0) == 0);
  EXPECT_EQ(b.receive(), "1\n9\n" + A + "\n" + B);
  const std::string trade_id = q::protocol::SplitFields<std::string>(*b_commit)[2];
  b.send(q::protocol::CharacterCommitDone(std::stoll(trade_id)));

  // A comes back with its save from before the trade, the sword still in it.
  GameClient a = logged_in(players[0]);
  EXPECT_EQ(upload(a, record_json(a_old)), "7");  // the sword is B's now
  const auto owed = commits_owed(a);
  ASSERT_EQ(owed.size(), 1u);
  EXPECT_EQ(owed[0], (std::vector<std::string>{"4", "5", trade_id, B, "7", "2"}));
  // A applies it: the sword goes, the shield comes; the save that shows it settles the commit.
  EXPECT_EQ(upload(a, record_json(a_after)), "0");
  EXPECT_TRUE(commits_owed(a).empty());
  EXPECT_TRUE(commits_owed(b).empty());
  // Each item is in exactly one stored record.
  EXPECT_EQ(stored(0), record_json(a_after));
  EXPECT_EQ(stored(1), record_json(with_bag({{kSword, 0, 0}})));
}

// The server dies by SIGKILL inside the commit: between the two records' writes nothing of the
// trade is left; once committed, all of it is, and both clients are owed the commit.
TEST_F(ServerCharacters, AKillDuringTheCommitLeavesBothRecordsOrNeither) {
  for (const bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "killed after the commit" : "killed between the records");
    server->stop();
    start(committed ? "trade commit: committed" : "trade commit: first record written");
    const std::string a_before = record_json(with_bag({{kSword, 0, 0}}));
    const std::string b_before = record_json(with_bag({{kShield, 0, 0}}));
    {
      GameClient a = logged_in(players[0]);
      GameClient b = logged_in(players[1]);
      ASSERT_EQ(upload(a, a_before), "0");
      ASSERT_EQ(upload(b, b_before), "0");
      open_trade(a, A, b, B);
      offer(a, A, b, B, kSword);
      offer(b, B, a, A, kShield);
      lock_and_confirm(a, A, b, B);
      a.send("1\n7\n" + A + "\n" + B);
      EXPECT_TRUE(a.closed_by_server());
      const auto status = server->wait();
      ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    }
    start();
    GameClient a = logged_in(players[0]);
    GameClient b = logged_in(players[1]);
    if (!committed) {
      EXPECT_EQ(stored(0), a_before);
      EXPECT_EQ(stored(1), b_before);
      EXPECT_TRUE(commits_owed(a).empty());
      EXPECT_TRUE(commits_owed(b).empty());
    } else {
      EXPECT_EQ(stored(0), record_json(with_bag({{kShield, 0, 0}})));
      EXPECT_EQ(stored(1), record_json(with_bag({{kSword, 0, 0}})));
      EXPECT_EQ(commits_owed(a).size(), 1u);
      EXPECT_EQ(commits_owed(b).size(), 1u);
    }
  }
}

TEST_F(ServerCharacters, TheStoredCopyIsHandedBackAsItWasWritten) {
  TestCharacter c = with_bag({{kHelmet, 0, 7}, {kSword, 9, 0}});
  c.name = "郭靖";
  c.money = 123456;
  {
    GameClient a = logged_in(players[0]);
    ASSERT_EQ(upload(a, record_json(c)), "0");
  }
  GameClient a = logged_in(players[0]);
  a.send(q::protocol::CharacterCopyAsk());
  q::protocol::RecordJoiner joiner;
  auto status = q::protocol::RecordJoiner::Status::More;
  while (status == q::protocol::RecordJoiner::Status::More) {
    const auto part = a.receive();
    ASSERT_TRUE(part);
    status = joiner.Add(q::protocol::SplitFields(*part));
  }
  ASSERT_EQ(status, q::protocol::RecordJoiner::Status::Done);
  EXPECT_EQ(joiner.Take(), record_json(c));
  GameClient nobody = logged_in(players[2]);
  EXPECT_EQ(nobody.request(q::protocol::CharacterCopyAsk()), "4\n2");
  // Before a login there is no character to speak of.
  GameClient stranger(server->game_port());
  stranger.send(q::protocol::CharacterCopyAsk());
  EXPECT_FALSE(stranger.receive(kQuiet));
}

}  // namespace
}  // namespace quendrith::testkit
