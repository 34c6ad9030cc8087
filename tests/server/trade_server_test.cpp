// Trades through the real quendrith-server, spoken to over TCP as the clients speak.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "character_fixture.hpp"
#include "framing.hpp"
#include "protocol/fields.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

constexpr auto kQuiet = std::chrono::milliseconds(200);

class ServerTrade : public testing::Test {
 protected:
  void SetUp() override {
    players = seed_accounts(db, 4);  // nicknames p00000 to p00003
    std::ofstream(catalogue) << catalogue_json(10);
    server = std::make_unique<ServerProcess>(
        db, dir.file("server.log"), std::vector<std::string>{"--item-catalogue", catalogue});
    A = players[0].nickname;
    B = players[1].nickname;
    C = players[2].nickname;
  }
  void TearDown() override {
    EXPECT_TRUE(server->running()) << server->log();
    const auto status = server->stop();
    ASSERT_TRUE(status) << "did not stop on SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
  }
  // Logged in, with a stored character that owns one of each item 0 to 9 in its bag.
  GameClient logged_in(const SeedAccount& who) {
    GameClient client(server->game_port());
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    TestCharacter character;
    for (int id = 0; id < 10; ++id) character.bag.push_back({id, id, 0});
    EXPECT_EQ(upload(client, record_json(character)), "0");
    return client;
  }
  // `a` (nickname `x`) asks `b` (nickname `y`), who accepts.
  static void open_trade(GameClient& a, const std::string& x, GameClient& b, const std::string& y) {
    a.send("1\n0\n" + x + "\n" + y);
    ASSERT_EQ(b.receive(), "1\n0\n" + x + "\n" + y);
    b.send("1\n1\n" + x + "\n" + y);
    ASSERT_EQ(a.receive(), "1\n1\n" + y + "\n" + x);
  }
  // `client` (nickname `y`) is told its trade with `x` is done: the commit's record, then "9".
  static void told_done(GameClient& client, const std::string& x, const std::string& y) {
    const auto record = client.receive();
    ASSERT_TRUE(record && record->rfind("4\n3\n", 0) == 0) << testing::PrintToString(record);
    EXPECT_EQ(q::protocol::SplitFields<std::string>(*record).at(3), x);
    EXPECT_EQ(client.receive(), "1\n9\n" + x + "\n" + y);
  }
  // `from` sends `kind` of the trade between `x` (its player) and `y`; `to` receives it.
  static void hop(GameClient& from, const std::string& kind, const std::string& x, GameClient& to,
                  const std::string& y) {
    from.send("1\n" + kind + "\n" + x + "\n" + y);
    EXPECT_EQ(to.receive(), "1\n" + kind + "\n" + x + "\n" + y) << "kind " << kind;
  }

  TempDir dir;
  std::string db = dir.file("accounts.db");
  std::string catalogue = dir.file("catalogue.json");
  std::vector<SeedAccount> players;
  std::unique_ptr<ServerProcess> server;
  std::string A, B, C;
};

TEST_F(ServerTrade, AWholeTradeWithFieldsRewrittenEndsInACommitForBoth) {
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  GameClient c = logged_in(players[2]);
  open_trade(a, A, b, B);

  a.send("1\n3\n" + A + "\n" + B + "\n9");  // the last id of the catalogue
  EXPECT_EQ(b.receive(), "1\n3\n" + A + "\n9");
  a.send("1\n3\n" + A + "\n" + B + "\n10");  // past it: dropped
  b.send("1\n3\n" + B + "\n" + A + "\n0");
  EXPECT_EQ(a.receive(), "1\n3\n" + B + "\n0");
  // Order is kept between two players, as many messages as come in one burst (item 9 is in
  // the row already, and A owns one).
  std::string burst;
  for (int i = 0; i < 12; ++i) {
    burst += server::encode_packet("1\n3\n" + A + "\n" + B + "\n" + std::to_string(i % 9));
    burst += server::encode_packet("1\n4\n" + A + "\n" + B);
  }
  a.send_raw(burst);
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(b.receive(), "1\n3\n" + A + "\n" + std::to_string(i % 9));
    ASSERT_EQ(b.receive(), "1\n4\n" + A + "\n" + B);
  }
  hop(a, "5", A, b, B);
  hop(b, "5", B, a, A);
  hop(a, "7", A, b, B);
  b.send("1\n7\n" + B + "\n" + A);
  EXPECT_EQ(a.receive(), "1\n7\n" + B + "\n" + A);
  // The commit's record, then the "9" the client completes on.
  EXPECT_EQ(a.receive(), "4\n3\n1\n" + B + "\n9\n0");
  EXPECT_EQ(a.receive(), "1\n9\n" + B + "\n" + A);
  EXPECT_EQ(b.receive(), "4\n3\n1\n" + A + "\n0\n9");
  EXPECT_EQ(b.receive(), "1\n9\n" + A + "\n" + B);
  EXPECT_FALSE(c.receive(kQuiet));  // nothing reached the bystander

  // The trade is over: late messages are dropped and both are free to trade again.
  a.send("1\n3\n" + A + "\n" + B + "\n1");
  a.send("1\n8\n" + A + "\n" + B);
  EXPECT_FALSE(b.receive(kQuiet));
  open_trade(b, B, a, A);
  // The operator's record of the exchange.
  EXPECT_NE(server->log().find("trade 1 done: " + A + " gives [9], " + B + " gives [0]"),
            std::string::npos)
      << server->log();
}

TEST_F(ServerTrade, AnUnlockCrossingTheFinalConfirmation) {
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  open_trade(a, A, b, B);
  hop(a, "5", A, b, B);
  hop(b, "5", B, a, A);
  hop(a, "7", A, b, B);

  // B's confirmation reaches the server first: the trade is done, A's unlock comes too late.
  b.send("1\n7\n" + B + "\n" + A);
  told_done(b, A, B);
  a.send("1\n6\n" + A + "\n" + B);  // sent before A read what follows
  EXPECT_EQ(a.receive(), "1\n7\n" + B + "\n" + A);
  told_done(a, B, A);
  EXPECT_FALSE(b.receive(kQuiet));

  // Now A's unlock is first: B's confirmation passes but commits nothing while A has none.
  open_trade(a, A, b, B);
  hop(a, "5", A, b, B);
  hop(b, "5", B, a, A);
  hop(a, "7", A, b, B);
  a.send("1\n6\n" + A + "\n" + B);
  EXPECT_EQ(b.receive(), "1\n6\n" + A + "\n" + B);
  b.send("1\n7\n" + B + "\n" + A);  // sent before B read the unlock
  EXPECT_EQ(a.receive(), "1\n7\n" + B + "\n" + A);
  EXPECT_FALSE(a.receive(kQuiet));
  a.send("1\n7\n" + A + "\n" + B);  // not locked: there is no confirm button
  EXPECT_FALSE(b.receive(kQuiet));
  // A locks again: B's confirmation was of what it saw before, and goes; both confirm anew.
  hop(a, "5", A, b, B);
  hop(a, "7", A, b, B);
  EXPECT_FALSE(a.receive(kQuiet));
  b.send("1\n7\n" + B + "\n" + A);
  EXPECT_EQ(a.receive(), "1\n7\n" + B + "\n" + A);
  told_done(a, B, A);
  told_done(b, A, B);
}

// A confirms while its "7" crosses B's unlock; B locks and confirms again. Only confirmations
// given after the last lock count, whichever order the server saw them in.
TEST_F(ServerTrade, ALockNeedsBothToConfirmAgain) {
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  open_trade(a, A, b, B);
  a.send("1\n3\n" + A + "\n" + B + "\n4");
  EXPECT_EQ(b.receive(), "1\n3\n" + A + "\n4");
  hop(a, "5", A, b, B);
  hop(b, "5", B, a, A);
  b.send("1\n6\n" + B + "\n" + A);  // handled before A's confirmation
  a.send("1\n7\n" + A + "\n" + B);  // A had not seen the unlock yet
  EXPECT_EQ(a.receive(), "1\n6\n" + B + "\n" + A);
  EXPECT_EQ(b.receive(), "1\n7\n" + A + "\n" + B);
  hop(b, "5", B, a, A);
  b.send("1\n7\n" + B + "\n" + A);
  EXPECT_EQ(a.receive(), "1\n7\n" + B + "\n" + A);
  EXPECT_FALSE(a.receive(kQuiet)) << "a confirmation from before B's lock committed";
  EXPECT_FALSE(b.receive(kQuiet));
  a.send("1\n7\n" + A + "\n" + B);
  EXPECT_EQ(b.receive(), "1\n7\n" + A + "\n" + B);
  told_done(b, A, B);
  told_done(a, B, A);
}

TEST_F(ServerTrade, AThirdPlayerCannotJoinATrade) {
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  GameClient c = logged_in(players[2]);
  open_trade(a, A, b, B);
  c.send("1\n0\n" + C + "\n" + A);          // asking a player who trades
  c.send("1\n3\n" + C + "\n" + A + "\n1");  // offering into a trade it is not part of
  c.send("1\n7\n" + C + "\n" + B);
  a.send("1\n0\n" + A + "\n" + C);  // who trades asks nobody
  a.send("1\n5\n" + A + "\n" + C);  // C is not the partner
  EXPECT_FALSE(a.receive(kQuiet));
  EXPECT_FALSE(b.receive(kQuiet));
  EXPECT_FALSE(c.receive(kQuiet));
  hop(a, "5", A, b, B);  // the trade goes on untouched

  hop(b, "8", B, a, A);
  hop(c, "0", C, a, A);  // after the trade C may ask
}

TEST_F(ServerTrade, ThePartnerDisconnectingMidTradeCancelsIt) {
  GameClient b = logged_in(players[1]);
  {
    GameClient a = logged_in(players[0]);
    open_trade(a, A, b, B);
    a.send("1\n3\n" + A + "\n" + B + "\n4");
    EXPECT_EQ(b.receive(), "1\n3\n" + A + "\n4");
  }  // A's connection closes
  EXPECT_EQ(b.receive(), "1\n8\n" + A + "\n" + B);
  b.send("1\n5\n" + B + "\n" + A);
  GameClient a = logged_in(players[0]);
  b.send("1\n7\n" + B + "\n" + A);  // the old trade is gone
  EXPECT_FALSE(a.receive(kQuiet));
  open_trade(a, A, b, B);

  // Once committed, leaving is nobody's loss.
  hop(a, "5", A, b, B);
  hop(b, "5", B, a, A);
  hop(a, "7", A, b, B);
  hop(b, "7", B, a, A);
  told_done(a, B, A);
  told_done(b, A, B);
  a = GameClient(server->game_port());
  EXPECT_FALSE(b.receive(kQuiet));
}

TEST_F(ServerTrade, AReplacedLoginEndsItsTrade) {
  GameClient first = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  open_trade(first, A, b, B);
  hop(first, "5", A, b, B);
  GameClient second = logged_in(players[0]);
  EXPECT_TRUE(first.closed_by_server());
  EXPECT_EQ(b.receive(), "1\n8\n" + A + "\n" + B);
  b.send("1\n5\n" + B + "\n" + A);
  b.send("1\n7\n" + B + "\n" + A);
  EXPECT_FALSE(second.receive(kQuiet));
  open_trade(second, A, b, B);  // the new session trades afresh
  hop(b, "5", B, second, A);
}

TEST_F(ServerTrade, AnAcceptThatComesTooLateIsAnsweredWithACancel) {
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  GameClient c = logged_in(players[2]);
  a.send("1\n0\n" + A + "\n" + B);
  EXPECT_EQ(b.receive(), "1\n0\n" + A + "\n" + B);
  open_trade(a, A, c, C);  // A asks C instead, and C accepts first
  b.send("1\n1\n" + A + "\n" + B);
  EXPECT_EQ(b.receive(), "1\n8\n" + A + "\n" + B);  // B's window closes again
  EXPECT_FALSE(a.receive(kQuiet));
  b.send("1\n2\n" + A + "\n" + B);  // a refusal of nothing is not passed on
  EXPECT_FALSE(a.receive(kQuiet));
}

TEST_F(ServerTrade, SpoofedSenderIsNotBelieved) {
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  a.send("1\n0\n" + C + "\n" + B);  // A poses as C
  EXPECT_EQ(b.receive(), "1\n0\n" + A + "\n" + B);
  b.send("1\n1\n" + A + "\n" + C);
  EXPECT_EQ(a.receive(), "1\n1\n" + B + "\n" + A);
  a.send("1\n3\n" + C + "\n" + B + "\n2");
  EXPECT_EQ(b.receive(), "1\n3\n" + A + "\n2");

  // Without a nickname on the connection nothing is passed on.
  hop(b, "8", B, a, A);
  GameClient anonymous(server->game_port());
  anonymous.send("1\n0\n" + A + "\n" + B);
  GameClient no_nick(server->game_port());
  ASSERT_EQ(no_nick.request("0\n0\naccount9\npassword9"), "0\n2");
  ASSERT_EQ(no_nick.request("0\n1\naccount9\npassword9"), "0\n5\n");
  no_nick.send("1\n0\n\n" + B);
  no_nick.send("1\n0\n" + A + "\n" + B);
  EXPECT_FALSE(b.receive(std::chrono::milliseconds(300)));
}

TEST(ServerTradeCatalogue, AServerWithoutItsCatalogueDoesNotStart) {
  TempDir dir;
  const std::string missing = dir.file("no-such-catalogue.json");
  EXPECT_THROW(ServerProcess(dir.file("a.db"), dir.file("log"), {"--item-catalogue", missing}),
               std::runtime_error);
  std::ofstream(dir.file("broken.json")) << R"({"items": 3})";
  try {
    ServerProcess server(dir.file("a.db"), dir.file("log2"),
                         {"--item-catalogue", dir.file("broken.json")});
    ADD_FAILURE() << "started with a catalogue that has no item list";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("has no \"items\" list"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quendrith::testkit
