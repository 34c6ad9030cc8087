/*
 * Tests bans and backups of an OperatorStore on a database file that an AccountStore has open at
 * the same time. Accounts are made through the one and looked up through the other, so both must
 * agree on the file. Ban tests pass the time in as a number and never wait for a clock. Backup
 * tests count the rows of the copy over a separate read-only connection and compare them with what
 * was created.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "accounts.hpp"
#include "admin/operator_store.hpp"
#include "server_process.hpp"

namespace quendrith::server {
namespace {

// Returns -1 if the file cannot be opened or the query fails, so that a failure is not taken for
// an empty table.
long long count_accounts(const std::string& db) {
  sqlite3* raw = nullptr;
  long long n = -1;
  if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM accounts", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      n = sqlite3_column_int64(s, 0);
    }
    // Must come before the close, which sqlite3_close refuses while a statement is still open.
    sqlite3_finalize(s);
  }
  // Also needed after a failed open, which can still leave a handle behind.
  sqlite3_close(raw);
  return n;
}

// The order of the members counts: the folder gives the path, and the account store opens the
// database there before a test adds its OperatorStore. The minimum hash cost keeps the many
// account creations quick.
class OperatorStoreTest : public testing::Test {
 protected:
  testkit::TempDir dir;
  std::string db = dir.file("accounts.db");
  AccountStore accounts{db, HashCost::minimum()};
};

TEST_F(OperatorStoreTest, BansOnADatabaseMadeWithoutThem) {
  ASSERT_EQ(accounts.create("account01", "password1"), AccountStore::CreateResult::created);
  ASSERT_EQ(accounts.create("account02", "password2"), AccountStore::CreateResult::created);
  OperatorStore store(db);  // adds the bans table to the existing file
  const auto one = store.account_named("account01");
  ASSERT_TRUE(one);
  ASSERT_EQ(accounts.set_nickname(one->id, "小龙女"), AccountStore::NicknameResult::set);
  EXPECT_EQ(store.account_with_nickname("小龙女")->account, "account01");
  EXPECT_EQ(store.account_with_id(one->id)->nickname, "小龙女");
  EXPECT_FALSE(store.account_named("nobody"));

  EXPECT_FALSE(store.ban_of(one->id, 1000));
  // In force from 1000 up to but not including 2000: found at 1999, over at 2000.
  store.ban(one->id, {2000, "刷屏", "alice", 1000});
  const auto ban = store.ban_of(one->id, 1999);
  ASSERT_TRUE(ban);
  EXPECT_EQ(ban->until, 2000);
  EXPECT_EQ(ban->reason, "刷屏");
  EXPECT_EQ(ban->by, "alice");
  EXPECT_FALSE(store.ban_of(one->id, 2000)) << "run out";
  EXPECT_FALSE(store.unban(one->id, 2000)) << "nothing in force to lift";
  EXPECT_FALSE(store.ban_of(store.account_named("account02")->id, 1500)) << "one account only";

  // Without an end the ban holds at any time, tried here with 2 to the power of 40.
  store.ban(one->id, {std::nullopt, "", "root", 3000});  // replaces: until lifted
  EXPECT_TRUE(store.ban_of(one->id, 1LL << 40));
  EXPECT_TRUE(store.unban(one->id, 3001));
  EXPECT_FALSE(store.ban_of(one->id, 3002));

  // The ban outlives the store that wrote it.
  store.ban(one->id, {std::nullopt, "x", "root", 4000});
  // Opened while the first store still exists, so the ban has to come from the file and not from
  // that object's memory.
  OperatorStore reopened(db);
  EXPECT_TRUE(reopened.ban_of(one->id, 5000));
}

TEST_F(OperatorStoreTest, BackupIsAConsistentOwnerOnlyCopyTakenWhileWritesGoOn) {
  OperatorStore store(db);
  std::atomic<bool> writing{true};
  std::atomic<int> created{0};
  std::thread writer([&] {
    for (int i = 0; writing; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "acct%05d", i);
      if (accounts.create(name, "password1") == AccountStore::CreateResult::created) ++created;
    }
  });
  while (created < 50) std::this_thread::yield();
  // Each creation is in the database before it is counted, so the counter can lag one row behind.
  // With 50 counted before the backup and 80 after it, the copy must hold between 50 and 81
  // accounts.
  const int before = created;
  const std::string copy = dir.file("copy.db");
  const auto bytes = store.backup_to(copy);
  const int after = created;
  writing = false;
  writer.join();

  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, bytes);
  // The mask drops the file type and leaves the permission bits: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const long long in_copy = count_accounts(copy);
  EXPECT_GE(in_copy, before);
  EXPECT_LE(in_copy, after + 1);  // one write may land between the copy and the count
  // A single file: nothing of it waits in a log beside it.
  EXPECT_NE(::stat((copy + "-wal").c_str(), &st), 0);
  // Opened only after the look for a -wal file, as opening the copy may itself create one.
  OperatorStore from_copy(copy);
  EXPECT_TRUE(from_copy.account_named("acct00000"));

  // A second backup to the same path replaces the first.
  EXPECT_GT(store.backup_to(copy), 0);
  // The writer has been joined, so the count is now exact.
  EXPECT_EQ(count_accounts(copy), created.load());
}

TEST_F(OperatorStoreTest, BackupNeverLandsOnTheLiveDatabase) {
  OperatorStore store(db);
  // The database itself, the write-ahead log beside it, and the database under another spelling,
  // which comparing the paths as text would miss.
  for (const auto& target : {db, db + "-wal", dir.path() + "/./accounts.db"}) {
    EXPECT_THROW(store.backup_to(target), StoreError) << target;
  }
  EXPECT_THROW(store.backup_to(dir.file("no/such/folder/copy.db")), StoreError);
  // The refused backups left the live database in working order.
  EXPECT_TRUE(accounts.create("stillhere", "password1") == AccountStore::CreateResult::created);
}

}  // namespace
}  // namespace quendrith::server
