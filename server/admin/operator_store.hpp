// What the operator's commands read and write in the account database beside the game server's
// own use of it: accounts by name, id or nickname, the bans, the stored characters and trades
// (read only), and consistent copies of the whole file. Its own connection to the file; every
// method may be called from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quendrith::server {

class OperatorStore {
 public:
  // Opens the database the account store has made, adding the bans table to one that has none.
  // Throws StoreError.
  explicit OperatorStore(const std::string& path);
  ~OperatorStore();
  OperatorStore(const OperatorStore&) = delete;
  OperatorStore& operator=(const OperatorStore&) = delete;

  struct Account {
    std::int64_t id = 0;
    std::string account;
    std::string nickname;  // empty when none is set
    std::int64_t created_at = 0;
  };
  std::optional<Account> account_named(std::string_view account);
  std::optional<Account> account_with_id(std::int64_t id);
  std::optional<Account> account_with_nickname(std::string_view nickname);

  struct Ban {
    std::optional<std::int64_t> until;  // unix seconds; none: until lifted
    std::string reason;
    std::string by;  // who banned, as the console named them
    std::int64_t at = 0;
  };
  // The ban in force at `now_unix`, if any; one that has run out counts as none.
  std::optional<Ban> ban_of(std::int64_t account_id, std::int64_t now_unix);
  // Replaces any earlier ban of the account.
  void ban(std::int64_t account_id, const Ban& ban);
  // True when a ban in force at `now_unix` was lifted.
  bool unban(std::int64_t account_id, std::int64_t now_unix);

  // The account's stored character, as the game server last wrote it.
  struct Character {
    std::string record;  // the save record's JSON text
    std::int64_t version = 0;
    std::int64_t stored_at = 0;  // unix seconds
  };
  std::optional<Character> character_of(std::int64_t account_id);

  // One committed trade as the account's side of it sees it.
  struct Trade {
    std::int64_t id = 0;
    std::int64_t committed_at = 0;
    std::string partner_nickname;  // as it was at the commit
    std::string partner_account;   // empty if that account is gone
    std::vector<int> gave, received;
    bool acknowledged = false;  // the account's client has applied it
  };
  struct TradeLog {
    std::vector<Trade> trades;  // newest first
    std::int64_t total = 0;     // all the account's trades, beyond the limit too
  };
  // The account's newest `limit` trades, read in one transaction.
  TradeLog trades_of(std::int64_t account_id, std::int64_t limit);

  // Writes a consistent copy of the whole database to `path` (owner-only, replacing a file
  // there at once when complete) while the server goes on using it, and checks the copy.
  // Returns its size in bytes; throws StoreError naming what failed.
  std::int64_t backup_to(const std::string& path);

 private:
  std::optional<Account> find_account(const char* sql, std::string_view text, std::int64_t number);

  std::string path_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace quendrith::server
