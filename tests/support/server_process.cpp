/*
 * Runs a server as a child process for a test and prepares the folder and accounts it may need.
 * The ServerProcess constructor starts the child, blocks until both ports are known or the wait
 * ends, then closes the pipe, so a constructed object has two nonzero ports. seed_accounts() works
 * on the database directly, through its own store, without a server.
 */
#include "server_process.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "accounts.hpp"

namespace quendrith::testkit {

TempDir::TempDir() {
  // mkdtemp() overwrites the six X's in place, so it needs this writable string, which then holds
  // the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "quendrith-server-XXXXXX");
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ServerProcess::ServerProcess(const std::string& db, const std::string& log_path,
                             std::vector<std::string> extra_args, long descriptor_limit,
                             const std::string& binary)
    : log_path_(log_path) {
  // A benchmark may compare another build of the server, named in the environment.
  const char* named = std::getenv("QUENDRITH_SERVER_BINARY");
  std::string program = binary;
  // The quoted name above is the environment variable; the bare one here is a compile-time macro.
  // An empty variable counts as unset.
  if (program.empty()) program = named && *named ? named : QUENDRITH_SERVER_BINARY;
  std::vector<std::string> args = {program, "--game-port", "0", "--relay-port", "0", "--db", db};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  child_ = std::make_unique<ChildProcess>(
      std::move(args),
      ChildProcess::Options{
          .stderr_path = log_path, .truncate_stderr = false, .descriptor_limit = descriptor_limit});
  // This may also return on closed stdout or after the 30 s, so either word can be missing; its
  // port then stays 0 and is caught below.
  const auto& printed = child_->read_until({"game-port", "relay-port"}, std::chrono::seconds(30));
  const auto game = value_of(printed, "game-port");
  const auto relay = value_of(printed, "relay-port");
  if (game) game_port_ = static_cast<unsigned short>(std::stoul(*game));
  if (relay) relay_port_ = static_cast<unsigned short>(std::stoul(*relay));
  child_->stop_reading();
  if (game_port_ == 0 || relay_port_ == 0) {
    // Stopped before log() runs, so the message includes what the server wrote while ending.
    child_->stop(std::chrono::milliseconds(2000));
    throw std::runtime_error(program + " did not report its ports; log:\n" + log());
  }
}

std::string ServerProcess::log() const {
  std::ifstream in(log_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<SeedAccount> seed_accounts(const std::string& db, int count, const std::string& prefix,
                                       const std::string& nick_prefix) {
  server::AccountStore store(db, server::HashCost::minimum());
  std::vector<SeedAccount> accounts;
  accounts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char digits[16];
    // With the default prefixes, i = 7 gives "acct00007", "pw00007x" and "p00007".
    std::snprintf(digits, sizeof digits, "%05d", i);
    SeedAccount a{prefix + digits, std::string("pw") + digits + "x", nick_prefix + digits};
    if (store.create(a.account, a.password) != server::AccountStore::CreateResult::created) {
      throw std::runtime_error("cannot seed account " + a.account);
    }
    // The nickname is set by account id, which is taken from a login.
    const auto login = store.login(a.account, a.password);
    if (store.set_nickname(login.id, a.nickname) != server::AccountStore::NicknameResult::set) {
      throw std::runtime_error("cannot seed nickname " + a.nickname);
    }
    accounts.push_back(std::move(a));
  }
  return accounts;
}

}  // namespace quendrith::testkit
