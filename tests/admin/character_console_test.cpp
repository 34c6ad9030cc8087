// The console's view of the server-held characters against the real server: a character the
// test client uploaded and traded, read back with `character` and `trades`, the accounts that
// have none, and the arguments refused.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "admin_support.hpp"
#include "character_fixture.hpp"
#include "protocol/bodies.hpp"
#include "protocol/fields.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::testkit {
namespace {

// An item's id is its position in the catalogue below, so these numbers must agree with its
// layout: 7 and 15 both leave 7 when divided by 8 and are weapons, 2 is clothes, 0 a helmet, and
// 16 is the first entry after the equipment.
constexpr int kHelmet = 0, kClothes = 2, kSword = 7, kHeavySword = 15, kStone = 16;

// Sixteen pieces of equipment (entry i worn in part i % 8), then two stones; some unnamed.
std::string named_catalogue() {
  static const char* const parts[] = {"Helmets", "Trousers", "Clothes", "Boots",
                                      "Cloaks",  "Jewels",   "Belts",   "Weapons"};
  const auto name = [](int id) -> std::string {
    switch (id) {
      case kHelmet:
        return "青布头巾";
      case kClothes:
        return "粗布短褐";
      case kSword:
        return "青钢剑";
      case kHeavySword:
        return "玄铁重剑";
      case kStone:
        return "玄晶";
      default:
        return "";
    }
  };
  std::string out = "{\"items\": [";
  for (int i = 0; i < 18; ++i) {
    if (i) out += ", ";
    out += i < 16 ? std::string("{\"kind\": \"equipment\", \"part\": \"") + parts[i % 8] + "\""
                  : std::string("{\"kind\": \"xuanjing\"");
    // An unnamed item leaves the key out altogether instead of carrying an empty name.
    if (!name(i).empty()) out += ", \"name\": \"" + name(i) + "\"";
    out += "}";
  }
  return out + "]}";
}

// Gives each test a server of its own, with a fresh folder, a database of three accounts and the
// named catalogue. The helpers log clients in, carry out a whole trade between two of them, and
// read a stored record past the server, to compare with what the console prints.
class CharacterConsole : public testing::Test {
 protected:
  void SetUp() override {
    players = seed_accounts(db, 3);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the server starts and reads it.
    std::ofstream(catalogue) << named_catalogue();
    server = std::make_unique<ServerProcess>(
        db, dir.file("server.log"), std::vector<std::string>{"--item-catalogue", catalogue});
  }
  void TearDown() override {
    // The server must also end in good order: a crash or a failing exit code at shutdown fails the
    // test, with the log as the message.
    const auto status = server->stop();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->log();
  }
  GameClient logged_in(const SeedAccount& who) {
    GameClient client(server->game_port());
    // The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(client.request("0\n1\n" + who.account + "\n" + who.password),
              "0\n5\n" + who.nickname);
    return client;
  }
  // `a` gives `a_gives` (one item or none) for `b_gives`; `b` acknowledges its commit, `a` only
  // when `a_acknowledges`.
  static void trade(GameClient& a, const std::string& x, std::vector<int> a_gives, GameClient& b,
                    const std::string& y, std::vector<int> b_gives, bool a_acknowledges) {
    // Sends one trade message and checks that the partner receives it unchanged. Waiting for each
    // message to arrive before the next is sent keeps the order of the steps fixed.
    const auto hop = [](GameClient& from, const std::string& kind, const std::string& p,
                        GameClient& to, const std::string& q) {
      from.send("1\n" + kind + "\n" + p + "\n" + q);
      ASSERT_EQ(to.receive(), "1\n" + kind + "\n" + p + "\n" + q) << "kind " << kind;
    };
    a.send("1\n0\n" + x + "\n" + y);
    ASSERT_EQ(b.receive(), "1\n0\n" + x + "\n" + y);
    b.send("1\n1\n" + x + "\n" + y);
    // The answer reaches the asker with the two names swapped, unlike the request, so hop does not
    // fit this step.
    ASSERT_EQ(a.receive(), "1\n1\n" + y + "\n" + x);
    for (const int item : a_gives) {
      a.send(q::protocol::TradeAddItem(x, y, item));
      // The partner's copy of an added item names the giver and the item but leaves out the
      // receiver.
      ASSERT_EQ(b.receive(), "1\n3\n" + x + "\n" + std::to_string(item));
    }
    for (const int item : b_gives) {
      b.send(q::protocol::TradeAddItem(y, x, item));
      ASSERT_EQ(a.receive(), "1\n3\n" + y + "\n" + std::to_string(item));
    }
    // Both sides send kind 5 before either sends kind 7. The commits are read once the second kind
    // 7 has gone through.
    hop(a, "5", x, b, y);
    hop(b, "5", y, a, x);
    hop(b, "7", y, a, x);
    hop(a, "7", x, b, y);
    // Each side receives its commit first and then a message of kind 9. Both are read even from a
    // side that will not acknowledge, since otherwise they would still be waiting when the next
    // trade expects its first answer.
    for (GameClient* side : {&a, &b}) {
      const auto commit = side->receive();
      ASSERT_TRUE(commit && commit->rfind("4\n3\n", 0) == 0) << commit.value_or("none");
      ASSERT_TRUE(side->receive().value_or("").starts_with("1\n9\n"));
      if (side == &a && !a_acknowledges) continue;
      // The commit's third field is its id: for a commit starting "4\n3\n17" the client
      // acknowledges 17.
      const auto id = q::protocol::SplitFields<std::string>(*commit)[2];
      side->send(q::protocol::CharacterCommitDone(std::stoll(id)));
    }
  }
  // Reads the record straight from the database file, read-only while the server runs, so the
  // console is compared with what is stored and not with its own output. An account without a
  // character, or a failed query, gives an empty string.
  std::string stored_record(const std::string& account) {
    sqlite3* raw = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string record;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    if (sqlite3_prepare_v2(raw,
                           "SELECT record FROM characters JOIN accounts ON id = account_id"
                           " WHERE account = ?1",
                           -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, account.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) {
        // SQLite owns this text and frees it with the statement, so it is copied before the
        // finalize below.
        record = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      }
    }
    // Finalizing a null statement does nothing, so this also holds when the prepare failed. It
    // must come before the close, which refuses while a statement is open.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return record;
  }

  // Declared first because the paths below are built from it. Members are destroyed in reverse
  // order, so the folder also outlasts the server.
  TempDir dir;
  std::string db = dir.file("game.db");
  // The socket is named after the database, game.db giving admin/game.sock, so the two names must
  // change together.
  std::string socket = dir.file("admin/game.sock");
  std::string catalogue = dir.file("catalogue.json");
  std::vector<SeedAccount> players;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(CharacterConsole, ShowsStoredCharactersAndTradeLogs) {
  const auto& [a_account, a_password, A] = players[0];
  const auto& [b_account, b_password, B] = players[1];
  const std::string c_account = players[2].account;  // logs in, never uploads
  GameClient a = logged_in(players[0]);
  GameClient b = logged_in(players[1]);
  GameClient c = logged_in(players[2]);
  TestCharacter a_saved;
  a_saved.name = "侠客\\u001b[2J";  // a control byte once the JSON is read
  a_saved.level = 12;
  a_saved.exp = 340;
  // Counted in copper, with 100 copper to a silver and 100 silver to a gold: 123456 is shown as 12
  // gold 34 silver 56 copper.
  a_saved.money = 123456;
  // Each entry is an item id, a slot and an upgrade level, so the helmet is expected as "slot 1"
  // with "+3". For the stones below the last number is a count, and for worn items the middle one
  // is the part, 7 being Weapons.
  a_saved.bag = {{kSword, 0, 0}, {kHelmet, 1, 3}};
  a_saved.stones = {{kStone, 2, 5}};
  a_saved.worn = {{kHeavySword, 7, 4}};
  TestCharacter b_saved;
  b_saved.bag = {{kClothes, 0, 0}};
  ASSERT_EQ(upload(a, record_json(a_saved)), "0");
  ASSERT_EQ(upload(b, record_json(b_saved)), "0");
  // The sword for the clothes, which A's client never acknowledges; then B gives it back.
  trade(a, A, {kSword}, b, B, {kClothes}, false);
  // A's sword left slot 0, which the clothes then took. With the helmet still in slot 1, the
  // returning sword lands in slot 2, and that is the bag expected below. A gives nothing this
  // time, which the trade log shows as "-".
  trade(a, A, {}, b, B, {kSword}, true);

  struct Case {
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> shown;  // each in the output (stdout, or stderr on failure)
  };
  // Ids follow the order of seeding, so the first account has id 1 and the third id 3.
  const std::string a_who = a_account + " (id 1, nickname " + A + ")";
  const std::string trade_head = "ID\tTIME\tPARTNER\tGAVE\tRECEIVED\tSTATE\n";
  // Exit code 0 stands for an answer, 1 for an account or character that does not exist, and 2 for
  // arguments refused. An account without trades is still an answer, while one without a character
  // is a failure. Trade 1 stays owed to A's client although trade 2 was acknowledged, and B's side
  // of trade 1 is acknowledged, so the state is kept per trade and per side.
  const std::vector<Case> cases = {
      // The commits rewrote A's copy twice after its upload.
      {{"character", a_account},
       0,
       {a_who + ": character version 3, stored ",
        "name 侠客\\x1b[2J, level 12, experience 340 of 1440, health 120\n",
        "money 12 gold 34 silver 56 copper (123456 copper)\n",
        "bag: 3 of 24 slots used\n  slot 0    2 粗布短褐\n  slot 1    0 青布头巾 +3\n"
        "  slot 2    7 青钢剑\n",
        "stones: 1 of 8 slots used\n  slot 2    16 玄晶 x5\n",
        "equipped: 1 of 8 parts worn\n  Weapons   15 玄铁重剑 +4"}},
      {{"character", "--json", a_account}, 0, {stored_record(a_account) + "\n"}},
      {{"trades", a_account},
       0,
       {trade_head + "2\t", "\t" + B + " (" + b_account + ")\t-\t7 青钢剑\tacknowledged\n1\t",
        "\t" + B + " (" + b_account + ")\t7 青钢剑\t2 粗布短褐\tstill owed to its client\n",
        "trades of " + a_who + ": 2 of 2 trades, newest first"}},
      {{"trades", a_account, "--limit", "1"},
       0,
       {trade_head + "2\t", "acknowledged\ntrades of " + a_who + ": 1 of 2 trades, newest first"}},
      {{"trades", b_account},
       0,
       {"\t" + A + " (" + a_account + ")\t2 粗布短褐\t7 青钢剑\tacknowledged\n"}},
      {{"trades", c_account}, 0, {c_account + " (id 3, nickname p00002) has no trades"}},
      {{"character", c_account}, 1, {c_account + " has no stored character"}},
      {{"character", "nobody123"}, 1, {"no account nobody123"}},
      {{"trades", "nobody123"}, 1, {"no account nobody123"}},
      {{"character"}, 2, {"character needs an ACCOUNT", "character ACCOUNT [--json]"}},
      {{"character", a_account, b_account}, 2, {"wrong arguments for character"}},
      {{"character", a_account, "--json", "--json"}, 2, {"wrong arguments for character"}},
      {{"trades"}, 2, {"trades needs an ACCOUNT"}},
      {{"trades", a_account, "--limit"}, 2, {"--limit needs a number"}},
      {{"trades", a_account, "--limit", "0"}, 2, {"--limit takes a number from 1 to 10000, not 0"}},
      {{"trades", a_account, "--limit", "1x"}, 2, {"not 1x"}},
      {{"trades", a_account, "--limit", "1", "--limit", "2"}, 2, {"wrong arguments for trades"}},
  };
  for (const auto& test : cases) {
    std::string line;
    for (const auto& word : test.args) line += word + " ";
    const auto run = run_admin(socket, test.args);
    EXPECT_EQ(run.exit, test.exit) << line << "\n" << run.out << run.err;
    // A failing command must explain itself on stderr; its text on stdout would not count here.
    const std::string& output = test.exit == 0 ? run.out : run.err;
    for (const auto& part : test.shown) {
      EXPECT_NE(output.find(part), std::string::npos) << line << "\nwants: " << part << "\n"
                                                      << output;
    }
  }
  // The table looks for parts of the output, so it would miss extra text around the record. This
  // compares the whole of it.
  EXPECT_EQ(run_admin(socket, {"character", "--json", a_account}).out,
            stored_record(a_account) + "\n")
      << "the record alone, as stored";

  // Every access is in the log with who asked; a record's text is not.
  const std::string log = server->log();
  for (const std::string& logged : std::vector<std::string>{
           "admin " + my_name() + " (uid ", "ran \"character " + a_account + "\": exit 0, " + a_who,
           "ran \"character --json " + a_account + "\": exit 0, the record as stored, ",
           "ran \"trades " + a_account + "\": exit 0, trades of " + a_who + ": 2 of 2 trades",
           "ran \"character nobody123\": exit 1, no account nobody123",
           "ran \"trades " + a_account + " --limit 0\": exit 2"}) {
    EXPECT_NE(log.find(logged), std::string::npos) << logged << "\n" << log;
  }
  // The quoted key stands in for the record's text, so the check means something only while stored
  // records contain that key.
  EXPECT_EQ(log.find("\"playerName\""), std::string::npos) << log;
}

}  // namespace
}  // namespace quendrith::testkit
