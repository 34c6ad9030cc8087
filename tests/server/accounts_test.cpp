/*
 * Exercises AccountStore directly on a real SQLite file, with no server in between. The fixture
 * gives each test a fresh folder and path, and stores are opened there at the minimum hash cost,
 * which keeps hashing cheap. Where the store's own answers prove too little, the tests go behind
 * it to the file: its raw bytes, its permissions and its schema version.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "accounts.hpp"
#include "server_process.hpp"

namespace quendrith::server {
namespace {

using Create = AccountStore::CreateResult;
using Status = AccountStore::Login::Status;
using Nick = AccountStore::NicknameResult;

class ServerAccounts : public testing::Test {
 protected:
  testkit::TempDir dir;
  // Built from dir, so dir must stay declared first.
  std::string db = dir.file("accounts.db");
};

TEST_F(ServerAccounts, RegisterLoginAndNickname) {
  AccountStore store(db, HashCost::minimum());
  EXPECT_EQ(store.create("account1", "secret-1"), Create::created);
  EXPECT_EQ(store.create("account1", "other-pw"), Create::exists);
  EXPECT_EQ(store.create("account2", "secret-2"), Create::created);

  const auto login = store.login("account1", "secret-1");
  ASSERT_EQ(login.status, Status::ok);
  EXPECT_EQ(login.nickname, "");
  // The password of account2: valid, but not for this account.
  EXPECT_EQ(store.login("account1", "secret-2").status, Status::wrong);
  EXPECT_EQ(store.login("nobody00", "secret-1").status, Status::wrong);
  EXPECT_EQ(store.login("ACCOUNT1", "secret-1").status, Status::wrong);  // exact match only

  EXPECT_EQ(store.set_nickname(login.id, "甲乙"), Nick::set);
  const auto other = store.login("account2", "secret-2");
  EXPECT_EQ(store.set_nickname(other.id, "甲乙"), Nick::taken);
  EXPECT_EQ(store.set_nickname(other.id, "丙"), Nick::set);
  EXPECT_EQ(store.set_nickname(login.id, "甲乙"), Nick::set);  // its own nickname again
  EXPECT_EQ(store.set_nickname(999999, "丁"), Nick::failed);   // no such account
  EXPECT_EQ(store.login("account1", "secret-1").nickname, "甲乙");
}

TEST_F(ServerAccounts, SurviveReopening) {
  {
    // Scoped so that this store closes, and the next one can know the account only from the file.
    AccountStore store(db, HashCost::minimum());
    ASSERT_EQ(store.create("account1", "secret-1"), Create::created);
    ASSERT_EQ(store.set_nickname(store.login("account1", "secret-1").id, "甲"), Nick::set);
  }
  AccountStore store(db, HashCost::minimum());
  const auto login = store.login("account1", "secret-1");
  EXPECT_EQ(login.status, Status::ok);
  EXPECT_EQ(login.nickname, "甲");
  EXPECT_EQ(store.create("account1", "secret-1"), Create::exists);
}

TEST_F(ServerAccounts, TextIsDataNotSql) {
  AccountStore store(db, HashCost::minimum());
  const std::string nasty = "x');DROP TABLE accounts;--";
  EXPECT_EQ(store.create(nasty, "pw' OR '1'='1"), Create::created);
  EXPECT_EQ(store.login(nasty, "pw' OR '1'='1").status, Status::ok);
  // Spliced into a query this would make its condition true; as data it is just a different
  // password.
  EXPECT_EQ(store.login(nasty, "' OR '1'='1").status, Status::wrong);
  // Would fail if the DROP TABLE in the name above had run.
  EXPECT_EQ(store.create("account1", "secret-1"), Create::created);
}

TEST_F(ServerAccounts, StoresOnlyArgon2idHashes) {
  {
    AccountStore store(db, HashCost::minimum());
    ASSERT_EQ(store.create("account1", "UniquePassword42"), Create::created);
  }
  // Read after the store has closed: SQLite then folds the WAL into the main file, the only one
  // searched here.
  std::ifstream in(db, std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  EXPECT_EQ(raw.str().find("UniquePassword42"), std::string::npos);
  // Also keeps the check above from passing on an empty or unread file.
  EXPECT_NE(raw.str().find("$argon2id$"), std::string::npos);
}

TEST_F(ServerAccounts, FilesAreOwnerOnlyWhateverTheUmask) {
  // Under 022 a file requested as 0666 comes out 0644, readable by others. The umask belongs to
  // the whole process, so it is put back before an ASSERT can return early.
  const mode_t previous = umask(022);
  AccountStore store(db, HashCost::minimum());
  umask(previous);
  ASSERT_EQ(store.create("account1", "secret-1"), Create::created);  // the WAL is in use now
  for (const std::string& file : {db, db + "-wal", db + "-shm"}) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
}

TEST_F(ServerAccounts, CreatesTheCurrentSchemaAndRefusesNewerOnes) {
  { AccountStore store(db, HashCost::minimum()); }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), kSchemaVersion);
  sqlite3_finalize(stmt);
  // Any number above kSchemaVersion would do; the raw connection closes before the store tries the
  // file.
  sqlite3_exec(raw, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_THROW(AccountStore(db, HashCost::minimum()), StoreError);
}

TEST_F(ServerAccounts, UnusablePathIsReported) {
  // SQLite creates a missing file but not its missing folder, so the open fails.
  EXPECT_THROW(AccountStore(dir.file("missing-dir/accounts.db"), HashCost::minimum()), StoreError);
}

}  // namespace
}  // namespace quendrith::server
