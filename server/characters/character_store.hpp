// The server's copy of every character and the log of committed trades, in the game server's
// database (tables in schema.hpp). Its own connection to the file, used by one thread (the game
// server's I/O thread). Every write is one transaction: once a call has returned, what it wrote
// survives a crash of the process. Methods throw StoreError when the database fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quendrith::server {

class CharacterStore {
 public:
  explicit CharacterStore(const std::string& path);
  ~CharacterStore();
  CharacterStore(const CharacterStore&) = delete;
  CharacterStore& operator=(const CharacterStore&) = delete;

  struct Stored {
    std::string record;
    std::int64_t version = 0;
    std::int64_t stored_at = 0;  // unix seconds
  };
  std::optional<Stored> load(std::int64_t account);
  // Stores `record` as the account's newest copy; returns its version.
  std::int64_t store(std::int64_t account, std::string_view record);

  struct Side {
    std::int64_t account = 0;
    std::string nickname;
    std::vector<int> gives;
    std::optional<std::string> record;  // its copy after the exchange; none if it had none
    std::int32_t level = 0, exp = 0;    // its stored copy's, at the commit
  };
  struct Committed {
    std::int64_t id = 0;
    std::int64_t committed_at = 0;
  };
  // Rewrites both copies and logs the trade, all in one transaction.
  Committed commit_trade(const Side& first, const Side& second);

  // One logged trade as one of its two sides sees it.
  struct Trade {
    std::int64_t id = 0;
    std::int64_t committed_at = 0;
    std::string partner;
    std::vector<int> gave, received;
    std::int32_t level = 0, exp = 0;  // this side's, at the commit
    bool acknowledged = false;
    bool operator==(const Trade&) const = default;
  };
  // The account's trades its client has not acknowledged, oldest first.
  std::vector<Trade> unacknowledged(std::int64_t account);
  // The account's trades in which it gave something, committed when its stored copy stood at
  // (level, exp) or above, oldest first.
  std::vector<Trade> gave_at_or_above(std::int64_t account, std::int32_t level, std::int32_t exp);
  // The account's side of trade `id` is applied; false when it is no trade of this account.
  bool acknowledge(std::int64_t account, std::int64_t id);
  // Every trade of the account is applied (its client took the stored copy, which shows them).
  void acknowledge_all(std::int64_t account);

 private:
  class Statement;
  std::vector<Trade> trades(Statement& statement);

  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<Statement>> statements_;  // finalised before the connection closes
  Statement* load_;
  Statement* store_;
  Statement* insert_trade_;
  Statement* rewrite_;
  Statement* unacknowledged_;
  Statement* gave_;
  Statement* acknowledge_first_;
  Statement* acknowledge_second_;
  Statement* acknowledge_all_;
  Statement* begin_;
  Statement* commit_;
  Statement* rollback_;
};

}  // namespace quendrith::server
