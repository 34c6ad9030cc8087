// The account store: accounts, password hashes and nicknames in the game server's SQLite file
// (its tables: schema.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "password.hpp"
#include "schema.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace quendrith::server {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every method may be called from any thread; password hashing runs outside the store's lock.
class AccountStore {
 public:
  // Opens or creates the database and brings its schema up to date; throws StoreError.
  AccountStore(const std::string& path, HashCost cost);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  enum class CreateResult { created, exists, failed };
  CreateResult create(std::string_view account, std::string_view password);

  struct Login {
    enum class Status { ok, wrong, failed } status = Status::failed;
    std::int64_t id = 0;
    std::string nickname;  // empty when none is set
  };
  // A missing account and a wrong password take the same time and give the same answer.
  Login login(std::string_view account, std::string_view password);

  enum class NicknameResult { set, taken, failed };
  NicknameResult set_nickname(std::int64_t id, std::string_view nickname);

 private:
  class Statement;

  void exec(const char* sql);

  HashCost cost_;
  std::string dummy_hash_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> find_account_;
  std::unique_ptr<Statement> insert_account_;
  std::unique_ptr<Statement> update_nickname_;
};

}  // namespace quendrith::server
