// The server-held characters against a real database: uploads and their checks, what a trade
// away leaves, the commit's one transaction, the commits a client has not acknowledged, and the
// copy handed back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "accounts.hpp"
#include "character_fixture.hpp"
#include "characters/character_book.hpp"
#include "characters/character_store.hpp"
#include "fault_point_throw.hpp"
#include "protocol/bodies.hpp"
#include "protocol/fields.hpp"
#include "protocol/record_parts.hpp"
#include "schema.hpp"
#include "server_process.hpp"

namespace quendrith::server {
namespace {

using testkit::record_json;
using testkit::SavedItem;
using testkit::TestCharacter;
namespace protocol = q::protocol;

// Account ids. send() uses them as connection ids too, and some SQL below spells out the 1.
constexpr std::int64_t kA = 1, kB = 2;
// Item ids, within the 0 to 9 that layout() defines; expected values below sometimes write them as
// plain 7 and 2.
constexpr int kSword = 7, kShield = 2, kHelmet = 0;

// Ten pieces of equipment whose second value wraps at 8, so items 8 and 9 repeat the 0 and 1 of
// the first two. The 24 bag slots are what the largest character below fills.
CharacterLayout layout() {
  CharacterLayout l;
  for (int i = 0; i < 10; ++i) l.items.push_back({ItemKind::equipment, i % 8, {}});
  l.bag_slots = 24;
  l.stone_slots = 8;
  return l;
}

TestCharacter character(int level, int exp, std::vector<SavedItem> bag) {
  TestCharacter c;
  c.level = level;
  c.exp = exp;
  c.bag = std::move(bag);
  return c;
}

// Runs a book over a store on a database file of the test's own. Messages go straight into the
// book with a made-up clock, so neither a network nor real time affects the result.
class CharacterBookTest : public testing::Test {
 protected:
  void SetUp() override { reopen(); }
  // The fault name is shared by the whole program; left set, it could make a commit in a later
  // test throw.
  void TearDown() override { fault_to_throw_at.clear(); }
  // Starts over from the file alone, as after a restart. The book goes first because it works on
  // the store, and the new book has nothing cached.
  void reopen() {
    book.reset();
    store.reset();
    store = std::make_unique<CharacterStore>(db);
    book = std::make_unique<CharacterBook>(*store, CharacterBook::Settings{.layout = layout()});
  }
  // Everything the book answers to `bodies` from `account`'s connection, in order.
  std::vector<std::string> send(std::int64_t account, const std::vector<std::string>& bodies) {
    std::vector<std::string> out;
    for (const auto& body : bodies) {
      // Two seconds pass for each body, not each call, so a record of many parts doesn't run into
      // the rate limit either.
      now += std::chrono::seconds(2);  // well within the rate
      for (auto& reply : book->handle(static_cast<std::uint64_t>(account), account,
                                      protocol::SplitFields(body), now)) {
        out.push_back(std::move(reply));
      }
    }
    return out;
  }
  // The code from the single reply an upload should get: "4\n0\n7" gives "7". No reply, several
  // replies or one of another kind give "?", which matches no expected code.
  std::string upload(std::int64_t account, const TestCharacter& c) {
    const auto out =
        send(account, protocol::RecordParts(protocol::kCharacterUpload, record_json(c)));
    return out.size() == 1 && out[0].rfind("4\n0\n", 0) == 0 ? out[0].substr(4) : "?";
  }
  // One body for each commit still owed to the account, so an empty result means all are settled.
  std::vector<std::string> commits_for(std::int64_t account) {
    return send(account, {protocol::CharacterCommitsAsk()});
  }
  // The first column of the first row, read over a separate read-only connection so that the
  // book's cache plays no part. A failed query or one without rows gives -1, which no real count
  // equals.
  long long count(const std::string& sql) {
    sqlite3* raw = nullptr;
    long long n = -1;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return n;
  }

  testkit::TempDir dir;
  std::string db = dir.file("game.db");
  std::unique_ptr<CharacterStore> store;
  // Declared after store, which it works on, so it is destroyed first.
  std::unique_ptr<CharacterBook> book;
  CharacterBook::Clock::time_point now{};
};

// A gives its sword to B for B's shield; each step is one upload of A's after that.
TEST_F(CharacterBookTest, AnItemTradedAwayDoesNotComeBackFromAnOldSave) {
  const TestCharacter old_save = character(5, 100, {{kSword, 0, 3}, {kHelmet, 1, 0}});
  ASSERT_EQ(upload(kA, old_save), "0");
  ASSERT_EQ(upload(kB, character(3, 0, {{kShield, 0, 0}})), "0");
  EXPECT_EQ(book->owns(kA, kSword), 1);
  // Each side is the account, its nickname and the items it gives away. Ids start at 1 in a fresh
  // database.
  const auto id = book->commit({kA, "甲", {kSword}}, {kB, "乙", {kShield}});
  ASSERT_EQ(id, 1);
  EXPECT_EQ(book->owns(kA, kSword), 0);
  EXPECT_EQ(book->owns(kA, kShield), 1);
  EXPECT_EQ(book->owns(kB, kSword), 1);
  EXPECT_EQ(commits_for(kA), std::vector<std::string>{protocol::CharacterCommit(
                                 protocol::kCharacterCommitOwed, 1, "乙", {7}, {2})});

  // The sword's bag slot now holds the shield; level and experience are those of the old save, so
  // only the items tell the two apart.
  const TestCharacter after_trade = character(5, 100, {{kShield, 0, 0}, {kHelmet, 1, 0}});
  TestCharacter won_a_battle = old_save;  // and a new sword dropped
  won_a_battle.exp = 101;
  TestCharacter lower = after_trade;
  lower.level = 4;
  const struct {
    const char* name;
    TestCharacter upload;
    const char* code;
    std::size_t commits_left;  // A's, after the upload
  } steps[] = {
      {"the save from before the trade, not applied yet", old_save, "7", 1},
      {"the exchange applied: it shows the trade", after_trade, "0", 0},
      {"the old save file put back", old_save, "7", 0},
      {"the old save, sword hidden in the equipment slots",
       [&] {
         TestCharacter c = old_save;
         c.bag = {{kHelmet, 1, 0}};
         c.worn = {{kSword, 7, 3}};
         return c;
       }(),
       "7", 0},
      {"a level lower than the stored", lower, "6", 0},
      {"the character has moved on since: a sword may be new", won_a_battle, "0", 0},
  };
  // The order matters, as each upload is judged against what the earlier ones left stored. Step
  // two settles A's commit just by showing the trade, with no acknowledgement sent. The old save
  // is refused with 7 before and after that, while the last step, with experience 101 against the
  // stored 100, may bring a sword.
  for (const auto& step : steps) {
    EXPECT_EQ(upload(kA, step.upload), step.code) << step.name;
    EXPECT_EQ(commits_for(kA).size(), step.commits_left) << step.name;
  }
  // The sword from the last accepted upload, not the traded one, which B still owns until its own
  // upload below.
  EXPECT_EQ(book->owns(kA, kSword), 1);
  // B received the sword: its upload that lacks it is stored, but the commit waits for it.
  EXPECT_EQ(upload(kB, character(3, 0, {})), "0");
  EXPECT_EQ(commits_for(kB).size(), 1u);
  // An acknowledgement gets no reply and settles only the sender's side of the commit.
  EXPECT_EQ(send(kA, {protocol::CharacterCommitDone(1)}), std::vector<std::string>{});
  EXPECT_EQ(commits_for(kB).size(), 1u) << "A acknowledged for B";
  EXPECT_EQ(send(kB, {protocol::CharacterCommitDone(1)}), std::vector<std::string>{});
  EXPECT_EQ(commits_for(kB).size(), 0u);
}

TEST_F(CharacterBookTest, ACommitChangesBothRecordsOrNeither) {
  ASSERT_EQ(upload(kA, character(5, 0, {{kSword, 0, 0}})), "0");
  ASSERT_EQ(upload(kB, character(5, 0, {{kShield, 0, 0}})), "0");
  const auto a_before = store->load(kA)->record;
  const auto b_before = store->load(kB)->record;

  // Each name is a point inside the commit where the fault throws. The first round must leave the
  // file untouched, since the second repeats the same trade from the same records.
  for (const char* step : {"trade commit: first record written", "trade commit: committed"}) {
    SCOPED_TRACE(step);
    fault_to_throw_at = step;
    const bool after_commit = std::string(step) == "trade commit: committed";
    if (!after_commit) {
      // The failure comes back as an empty result, not as an exception.
      EXPECT_FALSE(book->commit({kA, "甲", {kSword}}, {kB, "乙", {kShield}}));
      reopen();  // what the file holds, not what the cache says
      EXPECT_EQ(store->load(kA)->record, a_before);
      EXPECT_EQ(store->load(kB)->record, b_before);
      EXPECT_EQ(count("SELECT COUNT(*) FROM trades"), 0);
      EXPECT_EQ(book->owns(kA, kSword), 1);
    } else {
      // Past the commit a failure cannot take it back: both changed, and the trade is logged.
      EXPECT_FALSE(book->commit({kA, "甲", {kSword}}, {kB, "乙", {kShield}}));
      reopen();
      EXPECT_NE(store->load(kA)->record, a_before);
      EXPECT_NE(store->load(kB)->record, b_before);
      EXPECT_EQ(count("SELECT COUNT(*) FROM trades"), 1);
      EXPECT_EQ(book->owns(kA, kSword), 0);
      EXPECT_EQ(book->owns(kB, kSword), 1);
      EXPECT_EQ(commits_for(kA).size(), 1u);  // and owed to both clients
      EXPECT_EQ(commits_for(kB).size(), 1u);
    }
  }
  // A's upload was version 1 and the trade wrote version 2; the attempt rolled back before it used
  // up no number.
  EXPECT_EQ(count("SELECT first_version FROM trades"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM trades WHERE first_gives = '7' AND second_gives = '2'"
                  " AND first_level = 5 AND first_acknowledged = 0"),
            1);
}

TEST_F(CharacterBookTest, TheCopyHandedBackIsTheStoredTextAndSettlesEveryCommit) {
  // With no character stored, the answer is this bare code and no parts.
  EXPECT_EQ(send(kA, {protocol::CharacterCopyAsk()}), std::vector<std::string>{"4\n2"});
  TestCharacter big = character(70, 5, {});
  for (int slot = 0; slot < 24; ++slot) big.bag.push_back({slot % 10, slot, 100});
  // Each of these takes three bytes in UTF-8, so the name alone adds 300 and, with a full bag, the
  // record no longer fits in one message.
  for (int i = 0; i < 100; ++i) big.name += "侠";  // no nickname is this long, but a text may be
  ASSERT_EQ(upload(kA, big), "0");
  ASSERT_EQ(upload(kB, character(1, 0, {})), "0");
  // A one-sided trade: A gives item 3 and gets nothing. It also changes the stored record, so the
  // copy below must be the one from after the trade.
  ASSERT_TRUE(book->commit({kA, "甲", {3}}, {kB, "乙", {}}));

  const auto parts = send(kA, {protocol::CharacterCopyAsk()});
  ASSERT_EQ(parts.size(), 2u);
  protocol::RecordJoiner joiner;
  // Starts as a failure, so the check after the loop can't pass unless the joiner reported Done.
  auto status = protocol::RecordJoiner::Status::Broken;
  for (const auto& body : parts) {
    EXPECT_LE(body.size(), 1020u);
    status = joiner.Add(protocol::SplitFields(body));
  }
  ASSERT_EQ(status, protocol::RecordJoiner::Status::Done);
  EXPECT_EQ(joiner.Take(), store->load(kA)->record);
  EXPECT_EQ(commits_for(kA).size(), 0u);  // the copy shows the trade
  // Handing A its copy says nothing about B, whose commit is still owed.
  EXPECT_EQ(commits_for(kB).size(), 1u);
}

TEST_F(CharacterBookTest, PartsOutOfOrderAndFloodsAreRefused) {
  const auto parts =
      protocol::RecordParts(protocol::kCharacterUpload, record_json(character(2, 0, {})));
  ASSERT_EQ(parts.size(), 1u);
  // After the 4 and 0 come the part's index, the number of parts and the text: this is part 1 of
  // 2.
  EXPECT_EQ(send(kA, {"4\n0\n1\n2\n{}"}), std::vector<std::string>{"4\n0\n1"});  // no part 0
  // Two bodies but one answer: the first is part 0 of 2 and waits silently for the rest, the
  // second is complete on its own and is refused.
  EXPECT_EQ(send(kA, {"4\n0\n0\n2\n{\"a\":", "4\n0\n0\n1\n{}"}),
            std::vector<std::string>{"4\n0\n1"});  // a new part 0 starts afresh
  // Faster than any client: a burst passes, then the rest is answered "too often".
  int too_often = 0, stored = 0;
  for (int i = 0; i < 50; ++i) {
    // Calls handle directly because send() would move the clock on. With now standing still no
    // allowance is regained, so of 50 uploads 30 are stored and 20 dropped.
    for (const auto& reply : book->handle(9, kA, protocol::SplitFields(parts[0]), now)) {
      too_often += reply == "4\n0\n9";
      stored += reply == "4\n0\n0";
    }
  }
  EXPECT_EQ(stored, 30);
  EXPECT_EQ(too_often, 0) << "one-part uploads over the rate are dropped unanswered";
  // The version rises by one for each stored upload, so the dropped ones never reached the
  // database.
  EXPECT_EQ(count("SELECT version FROM characters WHERE account_id = 1"), 30);
}

TEST_F(CharacterBookTest, AVersionOneDatabaseIsMigratedWithItsAccounts) {
  testkit::TempDir old_dir;
  const std::string path = old_dir.file("old.db");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  // The version 1 schema written out by hand, with accounts as its only table and one row in it.
  // Opening a store on this file has to add the rest.
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE accounts (id INTEGER PRIMARY KEY, account TEXT NOT NULL "
                         "UNIQUE, password_hash TEXT NOT NULL, nickname TEXT UNIQUE, created_at "
                         "INTEGER NOT NULL);"
                         "INSERT INTO accounts VALUES (7, 'account7', 'x', '旧人', 1);"
                         "PRAGMA user_version = 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  {
    CharacterStore migrated(path);
    // Versions count from 1 for an account without a character; storing again replaces the record
    // and gives 2.
    EXPECT_EQ(migrated.store(7, record_json(character(1, 0, {}))), 1);
    EXPECT_EQ(migrated.store(7, record_json(character(2, 0, {}))), 2);
  }
  // Points count() at the migrated file; the fixture's own store and book stay on theirs.
  db = path;
  EXPECT_EQ(count("PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE nickname = '旧人'"), 1);
  EXPECT_EQ(count("SELECT version FROM characters WHERE account_id = 7"), 2);
}

}  // namespace
}  // namespace quendrith::server
