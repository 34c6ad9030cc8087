/*
 * Keeps the character copies and the trade log in SQLite through statements prepared once in the
 * constructor and reused by every call. A method binds its values, steps the statement and copies
 * the results out before a Reset guard readies it for the next use. A trade is one row with a
 * first and a second side, and the queries turn it round so that the asking account sees its own
 * side as "gave". Only commit_trade opens an explicit transaction; the other writes rely on
 * SQLite's own transaction around each statement.
 */
#include "character_store.hpp"

#include <sqlite3.h>

#include <chrono>

#include "accounts.hpp"
#include "fault_point.hpp"
#include "protocol/bodies.hpp"
#include "schema.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

// A prepared statement, reset after each use.
class CharacterStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // The persistent flag tells SQLite that the statement will be kept for long. On failure stmt_
    // is left null, so there is nothing to finalise although the destructor will not run.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw StoreError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }

  void bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be passed and be gone before
    // the step.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void bind_null(int index) { sqlite3_bind_null(stmt_, index); }

  // Steps once: true for a row, false when done; throws on an error.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(std::string("character database: ") + sqlite3_errmsg(db_));
  }
  // Runs a statement that returns no rows, then resets it.
  void run() {
    // The guard also resets when step() throws, so a failed statement can be run again.
    Reset reset{*this};
    step();
  }

  std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
  bool is_null(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string text(int column) {
    // The text is fetched before its size, so that the byte count is that of the UTF-8 form. A
    // NULL column gives an empty string.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  }

  // Declared before the first bind, so it runs on every way out. Clearing the bindings keeps a
  // value of one call from reaching the next: a parameter left unbound is NULL.
  struct Reset {
    Statement& s;
    ~Reset() {
      sqlite3_reset(s.stmt_);
      sqlite3_clear_bindings(s.stmt_);
    }
  };

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::vector<int> ids_of(const std::string& text) {
  // A list that cannot be read becomes an empty one instead of failing the whole query.
  auto ids = protocol::ReadItemIdList(text);
  return ids ? std::move(*ids) : std::vector<int>{};
}

// The columns of one side's view of a trade, `me` being its own side.
#define SIDE_VIEW(me, other)                                                                      \
  "SELECT id, committed_at, " other "_nickname, " me "_gives, " other "_gives, " me "_level, " me \
  "_exp, " me "_acknowledged FROM trades WHERE " me "_account = ?1"

}  // namespace

CharacterStore::CharacterStore(const std::string& path) {
  db_ = open_database(path);
  try {
    const auto prepare = [this](const char* sql) {
      // The vector holds pointers, so the raw ones handed out stay valid as it grows.
      statements_.push_back(std::make_unique<Statement>(db_, sql));
      return statements_.back().get();
    };
    load_ = prepare("SELECT record, version, stored_at FROM characters WHERE account_id = ?1");
    // The first copy gets version 1, and storing over version 4 gives 5. RETURNING hands the new
    // version back without a second query.
    store_ = prepare(
        "INSERT INTO characters (account_id, record, version, stored_at) VALUES (?1, ?2, 1, ?3)"
        " ON CONFLICT (account_id) DO UPDATE SET record = excluded.record,"
        " version = characters.version + 1, stored_at = excluded.stored_at"
        " RETURNING version");
    // Unlike the statement above, this never creates a row: an account without a copy gets no
    // version back.
    rewrite_ = prepare(
        "UPDATE characters SET record = ?2, version = version + 1, stored_at = ?3"
        " WHERE account_id = ?1 RETURNING version");
    insert_trade_ = prepare(
        "INSERT INTO trades (committed_at,"
        " first_account, first_nickname, first_gives, first_version, first_level, first_exp,"
        " second_account, second_nickname, second_gives, second_version, second_level,"
        " second_exp) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    // Both halves yield the same eight columns in the order trades() reads them. For the second
    // side the partner is first_nickname and the gave list is second_gives. ORDER BY sorts the
    // joined result.
    unacknowledged_ = prepare(SIDE_VIEW(
        "first", "second") " AND first_acknowledged = 0"
                           " UNION ALL " SIDE_VIEW(
                               "second", "first") " AND second_acknowledged = 0 ORDER BY id");
    // Compares level first, then experience. Asked for level 12 and experience 500, it finds
    // trades committed at 13 with 0 or at 12 with 500, but not at 12 with 499.
    gave_ = prepare(SIDE_VIEW("first", "second") " AND first_gives <> '' AND (first_level > ?2"
                    " OR (first_level = ?2 AND first_exp >= ?3))"
                    " UNION ALL " SIDE_VIEW("second", "first") " AND second_gives <> ''"
                    " AND (second_level > ?2 OR (second_level = ?2 AND second_exp >= ?3))"
                    " ORDER BY id");
    acknowledge_first_ =
        prepare("UPDATE trades SET first_acknowledged = 1 WHERE id = ?2 AND first_account = ?1");
    acknowledge_second_ =
        prepare("UPDATE trades SET second_acknowledged = 1 WHERE id = ?2 AND second_account = ?1");
    // Each flag is either kept or set where this account is that side, so the partner's flag in
    // the same row stays as it was.
    acknowledge_all_ = prepare(
        "UPDATE trades SET first_acknowledged = (first_acknowledged OR first_account = ?1),"
        " second_acknowledged = (second_acknowledged OR second_account = ?1)"
        " WHERE (first_account = ?1 AND first_acknowledged = 0)"
        " OR (second_account = ?1 AND second_acknowledged = 0)");
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here and not
    // halfway through the trade.
    begin_ = prepare("BEGIN IMMEDIATE");
    commit_ = prepare("COMMIT");
    rollback_ = prepare("ROLLBACK");
  } catch (...) {
    // The destructor does not run when the constructor throws. The statements go first because
    // sqlite3_close refuses a connection that still has some.
    statements_.clear();
    sqlite3_close(db_);
    throw;
  }
}

CharacterStore::~CharacterStore() {
  statements_.clear();
  sqlite3_close(db_);
}

std::optional<CharacterStore::Stored> CharacterStore::load(std::int64_t account) {
  Statement::Reset reset{*load_};
  load_->bind(1, account);
  if (!load_->step()) return std::nullopt;
  return Stored{load_->text(0), load_->integer(1), load_->integer(2)};
}

std::int64_t CharacterStore::store(std::int64_t account, std::string_view record) {
  Statement::Reset reset{*store_};
  store_->bind(1, account);
  store_->bind(2, record);
  store_->bind(3, now_seconds());
  if (!store_->step()) throw StoreError("character database: the stored copy has no version");
  return store_->integer(0);
}

CharacterStore::Committed CharacterStore::commit_trade(const Side& first, const Side& second) {
  const std::int64_t now = now_seconds();
  // Outside the try, since a failed begin leaves no transaction to roll back.
  begin_->run();
  try {
    std::optional<std::int64_t> versions[2];
    const Side* sides[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
      // A side without a copy is still logged; its version stays empty and is written as NULL.
      if (!sides[i]->record) continue;
      Statement::Reset reset{*rewrite_};
      rewrite_->bind(1, sides[i]->account);
      rewrite_->bind(2, *sides[i]->record);
      rewrite_->bind(3, now);
      if (rewrite_->step()) versions[i] = rewrite_->integer(0);
      // At this point the first side's new copy is written but not committed, so a process that
      // stops here leaves both old copies in force.
      if (i == 0) fault_point("trade commit: first record written");
    }
    Committed committed{0, now};
    {
      // The inner block resets the insert before COMMIT runs.
      Statement::Reset reset{*insert_trade_};
      insert_trade_->bind(1, now);
      // Parameter 1 is the time. The first side fills 2 to 7 and the second 8 to 13, in the order
      // of the INSERT's column list.
      int column = 2;
      for (int i = 0; i < 2; ++i) {
        insert_trade_->bind(column++, sides[i]->account);
        insert_trade_->bind(column++, sides[i]->nickname);
        insert_trade_->bind(column++, protocol::ItemIdList(sides[i]->gives));
        if (versions[i]) {
          insert_trade_->bind(column++, *versions[i]);
        } else {
          insert_trade_->bind_null(column++);
        }
        insert_trade_->bind(column++, std::int64_t{sides[i]->level});
        insert_trade_->bind(column++, std::int64_t{sides[i]->exp});
      }
      insert_trade_->step();
      committed.id = sqlite3_last_insert_rowid(db_);
    }
    commit_->run();
    // From here the trade stands, even if the process stops before the caller learns its id.
    fault_point("trade commit: committed");
    return committed;
  } catch (...) {
    try {
      rollback_->run();
    } catch (const StoreError&) {
      // The failed statement may have ended the transaction already.
    }
    // Passes on the error that stopped the trade, not one from the rollback.
    throw;
  }
}

// Reads the rows by position, so it fits only statements built on SIDE_VIEW. The caller binds the
// values and holds the Reset guard.
std::vector<CharacterStore::Trade> CharacterStore::trades(Statement& statement) {
  std::vector<Trade> out;
  while (statement.step()) {
    Trade t;
    t.id = statement.integer(0);
    t.committed_at = statement.integer(1);
    t.partner = statement.text(2);
    t.gave = ids_of(statement.text(3));
    t.received = ids_of(statement.text(4));
    t.level = static_cast<std::int32_t>(statement.integer(5));
    t.exp = static_cast<std::int32_t>(statement.integer(6));
    t.acknowledged = statement.integer(7) != 0;
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<CharacterStore::Trade> CharacterStore::unacknowledged(std::int64_t account) {
  Statement::Reset reset{*unacknowledged_};
  unacknowledged_->bind(1, account);
  return trades(*unacknowledged_);
}

std::vector<CharacterStore::Trade> CharacterStore::gave_at_or_above(std::int64_t account,
                                                                    std::int32_t level,
                                                                    std::int32_t exp) {
  Statement::Reset reset{*gave_};
  gave_->bind(1, account);
  gave_->bind(2, std::int64_t{level});
  gave_->bind(3, std::int64_t{exp});
  return trades(*gave_);
}

bool CharacterStore::acknowledge(std::int64_t account, std::int64_t id) {
  bool changed = false;
  // The account may be either side, so both updates are tried. SQLite counts matched rows even
  // when the flag was already 1, so acknowledging the same trade twice returns true both times.
  for (Statement* s : {acknowledge_first_, acknowledge_second_}) {
    Statement::Reset reset{*s};
    s->bind(1, account);
    s->bind(2, id);
    s->step();
    changed = changed || sqlite3_changes(db_) > 0;
  }
  return changed;
}

void CharacterStore::acknowledge_all(std::int64_t account) {
  Statement::Reset reset{*acknowledge_all_};
  acknowledge_all_->bind(1, account);
  acknowledge_all_->step();
}

}  // namespace quendrith::server
