/*
 * Serves account lookups, bans, stored characters and trade logs from the account database, and
 * copies that database to another file. The lookup and ban methods share one SQLite connection,
 * db_, and take mutex_ before touching it, then prepare a statement, bind its values, step it and
 * turn the columns into plain structs. Failures surface as StoreError carrying SQLite's message,
 * while a missing row is an ordinary empty result. backup_to stays apart from this: it opens two
 * connections of its own and builds the copy under a temporary name before moving it into place.
 */
#include "admin/operator_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "accounts.hpp"
#include "protocol/bodies.hpp"

namespace quendrith::server {
namespace {

// Finalizes the statement on every way out, a throw included. The methods declare their lock
// before their statement, so the statement is gone before mutex_ is released.
struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The length -1 makes SQLite read the text up to its terminating zero. On failure it leaves `raw`
// null, so there is nothing to free before the throw.
Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    throw StoreError(std::string("operator store: ") + sqlite3_errmsg(db));
  }
  return Statement(raw);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so `text` need not outlive this call. Parameter
// indexes start at 1, unlike the column numbers, which start at 0.
void bind(sqlite3_stmt* s, int index, std::string_view text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string text_of(sqlite3_stmt* s, int column) {
  // The text is asked for before its size: this call may convert the value, and the byte count
  // then belongs to the converted form. A NULL column gives a null pointer and so an empty string.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
              : std::string();
}

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before it is freed. It can be null, in which
    // case the connection's own last error serves.
    std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw StoreError("operator store: " + message);
  }
}

// Closes its connection at the end of the scope. Closing a null handle does nothing, which lets
// backup_to close one early and set it to null.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close(db); }
};

}  // namespace

OperatorStore::OperatorStore(const std::string& path) : path_(path) {
  // Without SQLITE_OPEN_CREATE a wrong path is an error and leaves no empty database behind.
  // NOMUTEX turns off SQLite's own locking of the connection, so mutex_ has to keep threads apart.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open normally still yields a handle, which holds the message and has to be closed.
    // It is null only when SQLite could not allocate one.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open account database " + path + ": " + message);
  }
  // The destructor does not run for a constructor that throws, so the handle has to be closed
  // here.
  try {
    // Waits up to 5000 ms for a lock another connection holds instead of failing at once. It is
    // set first so that creating the table waits too.
    sqlite3_busy_timeout(db_, 5000);
    // Bans by account id: names never change, and a ban outlives a nickname.
    exec(db_,
         "CREATE TABLE IF NOT EXISTS bans ("
         " account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
         " until INTEGER,"
         " reason TEXT NOT NULL DEFAULT '',"
         " banned_by TEXT NOT NULL,"
         " banned_at INTEGER NOT NULL)");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

OperatorStore::~OperatorStore() {
  sqlite3_close(db_);
}

// Runs a query with a single parameter. `sql` must select id, account, nickname and created_at in
// that order, since the columns are read by position. A `number` of 0 means the parameter is
// `text`.
std::optional<OperatorStore::Account> OperatorStore::find_account(const char* sql,
                                                                  std::string_view text,
                                                                  std::int64_t number) {
  std::lock_guard lock(mutex_);
  const auto s = prepare(db_, sql);
  if (number != 0) {
    sqlite3_bind_int64(s.get(), 1, number);
  } else {
    bind(s.get(), 1, text);
  }
  const int rc = sqlite3_step(s.get());
  // SQLITE_DONE on the first step means no row matched. Anything else but a row, such as a lock
  // that outlasted the timeout, is an error and must not pass for "no such account".
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw StoreError(std::string("operator store: ") + sqlite3_errmsg(db_));
  return Account{sqlite3_column_int64(s.get(), 0), text_of(s.get(), 1), text_of(s.get(), 2),
                 sqlite3_column_int64(s.get(), 3)};
}

std::optional<OperatorStore::Account> OperatorStore::account_named(std::string_view account) {
  return find_account("SELECT id, account, nickname, created_at FROM accounts WHERE account = ?1",
                      account, 0);
}

std::optional<OperatorStore::Account> OperatorStore::account_with_id(std::int64_t id) {
  // find_account would take 0 as a lookup by text, so this id is answered without a query.
  if (id == 0) return std::nullopt;
  return find_account("SELECT id, account, nickname, created_at FROM accounts WHERE id = ?1", {},
                      id);
}

std::optional<OperatorStore::Account> OperatorStore::account_with_nickname(
    std::string_view nickname) {
  return find_account("SELECT id, account, nickname, created_at FROM accounts WHERE nickname = ?1",
                      nickname, 0);
}

// The end is exclusive: a ban with `until` 1000 is in force at 999 and over at 1000. A NULL
// `until` never runs out.
std::optional<OperatorStore::Ban> OperatorStore::ban_of(std::int64_t account_id,
                                                        std::int64_t now_unix) {
  std::lock_guard lock(mutex_);
  const auto s = prepare(db_,
                         "SELECT until, reason, banned_by, banned_at FROM bans"
                         " WHERE account_id = ?1 AND (until IS NULL OR until > ?2)");
  sqlite3_bind_int64(s.get(), 1, account_id);
  sqlite3_bind_int64(s.get(), 2, now_unix);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw StoreError(std::string("operator store: ") + sqlite3_errmsg(db_));
  Ban ban;
  // Reading NULL as an integer gives 0, which would turn a ban without end into one that ended
  // long ago, so the type is asked first.
  if (sqlite3_column_type(s.get(), 0) != SQLITE_NULL) ban.until = sqlite3_column_int64(s.get(), 0);
  ban.reason = text_of(s.get(), 1);
  ban.by = text_of(s.get(), 2);
  ban.at = sqlite3_column_int64(s.get(), 3);
  return ban;
}

// account_id is the primary key, so OR REPLACE drops the account's earlier row and at most one ban
// exists per account. An empty `until` is stored as NULL, the value ban_of and unban read as "no
// end".
void OperatorStore::ban(std::int64_t account_id, const Ban& ban) {
  std::lock_guard lock(mutex_);
  const auto s = prepare(db_,
                         "INSERT OR REPLACE INTO bans (account_id, until, reason, banned_by,"
                         " banned_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  sqlite3_bind_int64(s.get(), 1, account_id);
  if (ban.until) {
    sqlite3_bind_int64(s.get(), 2, *ban.until);
  } else {
    sqlite3_bind_null(s.get(), 2);
  }
  bind(s.get(), 3, ban.reason);
  bind(s.get(), 4, ban.by);
  sqlite3_bind_int64(s.get(), 5, ban.at);
  if (sqlite3_step(s.get()) != SQLITE_DONE) {
    throw StoreError(std::string("storing the ban failed: ") + sqlite3_errmsg(db_));
  }
}

// Deletes in two steps so that the answer covers only a ban in force. With `until` 1000 and
// `now_unix` 2000, the first delete matches nothing and the result is false, then the second
// removes the stale row.
bool OperatorStore::unban(std::int64_t account_id, std::int64_t now_unix) {
  std::lock_guard lock(mutex_);
  const auto s =
      prepare(db_, "DELETE FROM bans WHERE account_id = ?1 AND (until IS NULL OR until > ?2)");
  sqlite3_bind_int64(s.get(), 1, account_id);
  sqlite3_bind_int64(s.get(), 2, now_unix);
  if (sqlite3_step(s.get()) != SQLITE_DONE) {
    throw StoreError(std::string("lifting the ban failed: ") + sqlite3_errmsg(db_));
  }
  // Has to be read before the next delete, which would replace the count.
  const bool lifted = sqlite3_changes(db_) > 0;
  // A ban that has run out is no longer worth keeping either.
  const auto old = prepare(db_, "DELETE FROM bans WHERE account_id = ?1");
  sqlite3_bind_int64(old.get(), 1, account_id);
  sqlite3_step(old.get());
  return lifted;
}

std::optional<OperatorStore::Character> OperatorStore::character_of(std::int64_t account_id) {
  std::lock_guard lock(mutex_);
  const auto s =
      prepare(db_, "SELECT record, version, stored_at FROM characters WHERE account_id = ?1");
  sqlite3_bind_int64(s.get(), 1, account_id);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw StoreError(std::string("operator store: ") + sqlite3_errmsg(db_));
  return Character{text_of(s.get(), 0), sqlite3_column_int64(s.get(), 1),
                   sqlite3_column_int64(s.get(), 2)};
}

namespace {

// A list that cannot be read becomes an empty one, so one bad row does not fail the whole trade
// log.
std::vector<int> item_ids(const std::string& text) {
  auto ids = q::protocol::ReadItemIdList(text);
  return ids ? std::move(*ids) : std::vector<int>{};
}

// One side's view of its trades, `me` being its own side; ?1 the account.
#define TRADES_OF(me, other)                                                               \
  "SELECT t.id, t.committed_at, t." other "_nickname, a.account, t." me "_gives, t." other \
  "_gives, t." me "_acknowledged FROM trades t LEFT JOIN accounts a ON a.id = t." other    \
  "_account WHERE t." me "_account = ?1"

}  // namespace

// A trade row names its two accounts as first and second, and the account may be either, so the
// query joins both views. COUNT(*) OVER () is worked out before LIMIT applies: with 50 trades and
// a limit of 10, ten rows come back, each carrying 50. The left join keeps trades whose partner
// account is gone.
OperatorStore::TradeLog OperatorStore::trades_of(std::int64_t account_id, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  const auto s = prepare(db_, "SELECT *, COUNT(*) OVER () FROM (" TRADES_OF(
                                  "first", "second") " UNION ALL " TRADES_OF("second", "first") ")"
                                                     " ORDER BY id DESC LIMIT ?2");
  // Both halves of the union use ?1, so one binding serves them.
  sqlite3_bind_int64(s.get(), 1, account_id);
  sqlite3_bind_int64(s.get(), 2, limit);
  TradeLog log;
  for (;;) {
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw StoreError(std::string("operator store: ") + sqlite3_errmsg(db_));
    Trade t;
    t.id = sqlite3_column_int64(s.get(), 0);
    t.committed_at = sqlite3_column_int64(s.get(), 1);
    t.partner_nickname = text_of(s.get(), 2);
    t.partner_account = text_of(s.get(), 3);
    t.gave = item_ids(text_of(s.get(), 4));
    t.received = item_ids(text_of(s.get(), 5));
    t.acknowledged = sqlite3_column_int64(s.get(), 6) != 0;
    log.total = sqlite3_column_int64(s.get(), 7);
    log.trades.push_back(std::move(t));
  }
  return log;
}

std::int64_t OperatorStore::backup_to(const std::string& path) {
  const std::filesystem::path target(path);
  std::error_code error;
  // SQLite's side files are guarded as well, since overwriting a live log would damage the
  // database. equivalent() recognises links to the same file but needs both to exist; comparing
  // the resolved paths also covers a side file that is not there at the moment.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::filesystem::path live(path_ + suffix);
    std::error_code target_error, live_error;
    const auto target_path = std::filesystem::weakly_canonical(target, target_error);
    const auto live_path = std::filesystem::weakly_canonical(live, live_error);
    if (std::filesystem::equivalent(target, live, error) ||
        (!target_error && !live_error && target_path == live_path)) {
      throw StoreError("will not write the copy over the live database " + path_ + suffix);
    }
  }
  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  // For "/backups/a.db" it is "/backups/a.db.partial-" plus six characters from mkstemp; a bare
  // "a.db" has no parent and uses ".".
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / (target.filename().string() + ".partial-XXXXXX")).string();
  // The copy holds the password hashes: owner-only from the start.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw StoreError("cannot write in " + folder.string() + ": " + std::strerror(errno));
  ::fchmod(fd, 0600);
  ::close(fd);
  // Removes the partial file on every exit until `keep` is set. It is declared before the
  // connections, so they are closed before the file goes.
  struct Cleanup {
    const std::string& file;
    bool keep = false;
    ~Cleanup() {
      if (!keep) ::unlink(file.c_str());
    }
  } cleanup{temporary};

  // A connection of its own: the copy is read in one transaction, which in WAL mode sees one
  // moment of the database and holds up no writer.
  Connection source, copy;
  if (sqlite3_open_v2(path_.c_str(), &source.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw StoreError("cannot read " + path_ + ": " + sqlite3_errmsg(source.db));
  }
  sqlite3_busy_timeout(source.db, 5000);
  if (sqlite3_open_v2(temporary.c_str(), &copy.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    throw StoreError("cannot write " + temporary + ": " + sqlite3_errmsg(copy.db));
  }
  sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
  if (!backup) throw StoreError(std::string("cannot start the copy: ") + sqlite3_errmsg(copy.db));
  // -1 copies all pages in one step. Smaller steps would release the source in between, and a
  // write by another connection could start the copy over.
  const int stepped = sqlite3_backup_step(backup, -1);
  // Called before either result is looked at, because it frees the backup object even when the
  // step failed.
  const int finished = sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
    throw StoreError(std::string("copying failed: ") + sqlite3_errstr(stepped));
  }
  {
    // The inner scope finalizes this statement before the close below, which SQLite refuses while
    // a statement is open.
    const auto check = prepare(copy.db, "PRAGMA quick_check");
    if (sqlite3_step(check.get()) != SQLITE_ROW || text_of(check.get(), 0) != "ok") {
      throw StoreError("the copy does not check out: " + text_of(check.get(), 0));
    }
  }
  // Into one file a restore can use on its own, with nothing left in a write-ahead log.
  exec(copy.db, "PRAGMA journal_mode=DELETE");
  // Closed before the flush so that SQLite has finished with the file. The null keeps the
  // destructor from closing it a second time.
  sqlite3_close(copy.db);
  copy.db = nullptr;
  // fsync works on the file, not on one descriptor's writes, so a read-only descriptor will do. It
  // comes before the rename, so the final name never points at data still waiting to be written.
  const int written = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (written < 0 || ::fsync(written) != 0) {
    if (written >= 0) ::close(written);
    throw StoreError("cannot flush " + temporary + ": " + std::strerror(errno));
  }
  struct stat st {};
  ::fstat(written, &st);
  ::close(written);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    throw StoreError("cannot put the copy at " + path + ": " + std::strerror(errno));
  }
  cleanup.keep = true;
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace quendrith::server
