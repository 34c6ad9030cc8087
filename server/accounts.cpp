/*
 * Keeps accounts in an SQLite database: creates them, checks logins against password hashes and
 * sets nicknames. The calls share one connection and its prepared statements, so each binds, steps
 * and reads under the mutex. Hashing and verifying passwords happens outside it, so a slow hash
 * does not hold up another call's database work. A statement that cannot be prepared throws during
 * construction, while a failed step in a later call comes back as a result value.
 */
#include "accounts.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "log.hpp"
#include "schema.hpp"

namespace quendrith::server {

// A prepared statement, reset after each use so it can be bound again.
class AccountStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // On failure SQLite leaves the handle null, so throwing here, which skips the destructor,
    // leaks nothing.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw StoreError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() { return stmt_; }

  void bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away before the
    // step. The length is passed because a string_view need not end in a zero byte.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

  std::string text(int column) {
    // The text is fetched before its size, so the size is that of the UTF-8 form. A NULL column
    // comes back as an empty string. The copy is needed because the pointer dies with the next
    // step or reset.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  }

  // Resets on scope exit so that no statement stays half-run.
  struct Reset {
    Statement& s;
    ~Reset() {
      sqlite3_reset(s.stmt_);
      sqlite3_clear_bindings(s.stmt_);
    }
  };

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

AccountStore::AccountStore(const std::string& path, HashCost cost) : cost_(cost) {
  init_crypto();
  db_ = open_database(path);
  try {
    find_account_ = std::make_unique<Statement>(
        db_, "SELECT id, password_hash, nickname FROM accounts WHERE account = ?1");
    insert_account_ = std::make_unique<Statement>(
        db_, "INSERT INTO accounts (account, password_hash, created_at) VALUES (?1, ?2, ?3)");
    update_nickname_ =
        std::make_unique<Statement>(db_, "UPDATE accounts SET nickname = ?1 WHERE id = ?2");
  } catch (...) {
    // The destructor does not run when a constructor throws, so this cleans up by hand. Statements
    // go first: sqlite3_close refuses to close a connection that still has any.
    find_account_.reset();
    insert_account_.reset();
    update_nickname_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  // Logins for accounts that do not exist are checked against this, so they cost the same.
  auto dummy = hash_password("no such account", cost_);
  if (!dummy) throw StoreError("cannot hash with the configured cost");
  dummy_hash_ = std::move(*dummy);
}

AccountStore::~AccountStore() {
  find_account_.reset();
  insert_account_.reset();
  update_nickname_.reset();
  sqlite3_close(db_);
}

void AccountStore::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw StoreError(std::string("account database: ") + message);
  }
}

AccountStore::CreateResult AccountStore::create(std::string_view account,
                                                std::string_view password) {
  {
    std::lock_guard lock(mutex_);
    // Declared after the lock and so destroyed before it: the statement is reset while the mutex
    // is still held.
    Statement::Reset reset{*find_account_};
    find_account_->bind(1, account);
    const int rc = sqlite3_step(find_account_->get());
    // A name already taken is answered here, before paying for a hash.
    if (rc == SQLITE_ROW) return CreateResult::exists;
    if (rc != SQLITE_DONE) return CreateResult::failed;
  }
  const auto hash = hash_password(password, cost_);
  if (!hash) return CreateResult::failed;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::lock_guard lock(mutex_);
  Statement::Reset reset{*insert_account_};
  insert_account_->bind(1, account);
  insert_account_->bind(2, *hash);
  insert_account_->bind(3, static_cast<std::int64_t>(now));
  const int rc = sqlite3_step(insert_account_->get());
  if (rc == SQLITE_DONE) return CreateResult::created;
  // Two calls for one new name can both pass the lookup, as the mutex is free during hashing. The
  // second insert then breaks the unique constraint and also reports exists.
  if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return CreateResult::exists;
  return CreateResult::failed;
}

AccountStore::Login AccountStore::login(std::string_view account, std::string_view password) {
  Login result;
  std::optional<std::string> stored;
  {
    std::lock_guard lock(mutex_);
    Statement::Reset reset{*find_account_};
    find_account_->bind(1, account);
    const int rc = sqlite3_step(find_account_->get());
    if (rc == SQLITE_ROW) {
      result.id = sqlite3_column_int64(find_account_->get(), 0);
      stored = find_account_->text(1);
      result.nickname = find_account_->text(2);
    } else if (rc != SQLITE_DONE) {
      result.status = Login::Status::failed;
      return result;
    }
  }
  const bool match = verify_password(stored ? *stored : dummy_hash_, password);
  // Without the first test, a password matching the dummy hash would count as a login. The fresh
  // result drops the id and nickname already read for a wrong password.
  if (!stored || !match) {
    return Login{Login::Status::wrong, 0, {}};
  }
  result.status = Login::Status::ok;
  return result;
}

AccountStore::NicknameResult AccountStore::set_nickname(std::int64_t id,
                                                        std::string_view nickname) {
  std::lock_guard lock(mutex_);
  Statement::Reset reset{*update_nickname_};
  update_nickname_->bind(1, nickname);
  update_nickname_->bind(2, id);
  const int rc = sqlite3_step(update_nickname_->get());
  if (rc == SQLITE_DONE) {
    // An id with no account updates 0 rows and gives failed. Setting the nickname an account
    // already has still counts as 1 row, so it gives set.
    return sqlite3_changes(db_) == 1 ? NicknameResult::set : NicknameResult::failed;
  }
  if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return NicknameResult::taken;
  return NicknameResult::failed;
}

}  // namespace quendrith::server
