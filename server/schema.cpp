#include "schema.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "accounts.hpp"
#include "log.hpp"

namespace quendrith::server {

namespace {

// SQLite allocates the error text, so it is copied into a string and freed before the throw.
void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw StoreError(std::string("database: ") + message);
  }
}

// A new SQLite file reads as 0, so every migration step applies to it.
int user_version(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  int version = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    version = sqlite3_column_int(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return version;
}

// Runs before SQLite opens the file, because SQLite would create it with its own, wider default
// mode. The 0600 counts only for a new file; an existing one keeps its mode and gets a warning.
// For 0644, 0644 & 077 is 044, not zero, so it warns with "644".
void create_owner_only(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;  // sqlite3_open_v2 reports why
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    log_warn("account database " + path + " has mode " + mode +
             ": other users can read it; chmod 600 it and its -wal and -shm files");
  }
  ::close(fd);
}

}  // namespace

sqlite3* open_database(const std::string& path) {
  create_owner_only(path);
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle, which must be closed. The message belongs to that
    // handle, so it is copied first.
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("cannot open account database " + path + ": " + message);
  }
  try {
    // Set first, so that the journal switch and the migration's lock below already wait for
    // another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    migrate_schema(db);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

void migrate_schema(sqlite3* db) {
  // The usual start: a file already up to date is left without taking the write lock.
  if (user_version(db) == kSchemaVersion) return;
  exec(db, "BEGIN IMMEDIATE");
  try {
    // Read again under the write lock: another connection may have migrated meanwhile.
    const int version = user_version(db);
    if (version > kSchemaVersion) {
      throw StoreError("database has schema version " + std::to_string(version) +
                       ", newer than this server's " + std::to_string(kSchemaVersion));
    }
    if (version < 1) {
      exec(db,
           "CREATE TABLE IF NOT EXISTS accounts ("
           " id INTEGER PRIMARY KEY,"
           " account TEXT NOT NULL UNIQUE,"
           " password_hash TEXT NOT NULL,"
           " nickname TEXT UNIQUE,"
           " created_at INTEGER NOT NULL)");
    }
    // Steps add up: a file at 0 runs both blocks, a file at 1 only this one. A new version needs
    // its own block after this and a higher `kSchemaVersion`.
    if (version < 2) {
      exec(db,
           "CREATE TABLE characters ("
           " account_id INTEGER PRIMARY KEY REFERENCES accounts(id),"
           " record TEXT NOT NULL,"
           " version INTEGER NOT NULL,"
           " stored_at INTEGER NOT NULL)");
      exec(db,
           "CREATE TABLE trades ("
           " id INTEGER PRIMARY KEY,"
           " committed_at INTEGER NOT NULL,"
           " first_account INTEGER NOT NULL REFERENCES accounts(id),"
           " first_nickname TEXT NOT NULL,"
           " first_gives TEXT NOT NULL,"
           " first_version INTEGER,"
           " first_level INTEGER NOT NULL,"
           " first_exp INTEGER NOT NULL,"
           " first_acknowledged INTEGER NOT NULL DEFAULT 0,"
           " second_account INTEGER NOT NULL REFERENCES accounts(id),"
           " second_nickname TEXT NOT NULL,"
           " second_gives TEXT NOT NULL,"
           " second_version INTEGER,"
           " second_level INTEGER NOT NULL,"
           " second_exp INTEGER NOT NULL,"
           " second_acknowledged INTEGER NOT NULL DEFAULT 0)");
      exec(db, "CREATE INDEX trades_by_first ON trades(first_account, first_acknowledged)");
      exec(db, "CREATE INDEX trades_by_second ON trades(second_account, second_acknowledged)");
    }
    exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    exec(db, "COMMIT");
  } catch (...) {
    // Called directly rather than through `exec`, whose throw would replace the error being passed
    // on.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace quendrith::server
