// Starts the real quendrith-server on free loopback ports and stops it by its pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "process_figures.hpp"

namespace quendrith::testkit {

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class ServerProcess {
 public:
  // Runs the server `binary` (empty: $QUENDRITH_SERVER_BINARY, else the one built with the
  // tests) with --game-port 0 --relay-port 0 --db `db` plus `extra_args`, stderr appended to
  // `log_path`, and waits for it to print its ports. `descriptor_limit`, if given, becomes the
  // server's limit of open descriptors (soft and hard). Throws std::runtime_error on failure.
  ServerProcess(const std::string& db, const std::string& log_path,
                std::vector<std::string> extra_args = {}, long descriptor_limit = 0,
                const std::string& binary = "");
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t pid() const { return child_->pid(); }
  unsigned short game_port() const { return game_port_; }
  unsigned short relay_port() const { return relay_port_; }
  bool running() { return child_->running(); }
  // Sends SIGTERM and waits; the exit status as from waitpid(), or nullopt if it had to be
  // killed after `patience`.
  std::optional<int> stop(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    return child_->stop(patience);
  }
  // Waits for the process to end by itself, as stop() does after its signal.
  std::optional<int> wait(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    return child_->wait(patience);
  }
  ProcessFigures figures() const { return figures_of(child_->pid()); }
  std::string log() const;

 private:
  std::unique_ptr<ChildProcess> child_;
  unsigned short game_port_ = 0;
  unsigned short relay_port_ = 0;
  std::string log_path_;
};

// Fills the account database at `db` with `count` accounts "<prefix>NNNNN" (password
// "pw" + the same digits), each with nickname "<nick_prefix>NNNNN", hashed at the cheapest cost
// so that fixtures of thousands of accounts are quick to make and to log in to.
struct SeedAccount {
  std::string account;
  std::string password;
  std::string nickname;
};
std::vector<SeedAccount> seed_accounts(const std::string& db, int count,
                                       const std::string& prefix = "acct",
                                       const std::string& nick_prefix = "p");

}  // namespace quendrith::testkit
