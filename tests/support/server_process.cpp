/*
 * Runs the server as a child process, learns its ports through a pipe on its standard output, and
 * ends it with signals. The constructor returns only when both ports are known. After that
 * running(), stop() and wait() share reaped_ and status_: whichever first collects the child
 * records its status, and from then on the pid is not used again, since the system may give it to
 * another process. Apart from this, seed_accounts fills a database directly through the account
 * store.
 */
#include "server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "accounts.hpp"

namespace quendrith::testkit {

TempDir::TempDir() {
  // mkdtemp writes the final name over the X characters, so the string is copied to path_ only
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "quendrith-server-XXXXXX");
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ServerProcess::ServerProcess(const std::string& db, const std::string& log_path,
                             std::vector<std::string> extra_args, long descriptor_limit)
    : log_path_(log_path) {
  // A benchmark may compare another build of the server, named in the environment.
  const char* binary = std::getenv("QUENDRITH_SERVER_BINARY");
  // Port 0 lets the system choose a free port, so servers running side by side don't collide; this
  // is why the real numbers must be read back below. An empty environment variable counts as
  // unset.
  std::vector<std::string> args = {binary && *binary ? binary : QUENDRITH_SERVER_BINARY,
                                   "--game-port",
                                   "0",
                                   "--relay-port",
                                   "0",
                                   "--db",
                                   db};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  int out[2];
  // Close-on-exec keeps the original descriptors out of the server. The copies made by dup2 don't
  // inherit the flag, so its stdout and stderr stay open.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Appending keeps earlier output when a server is restarted with the same log path, so log()
  // then returns the text of both runs.
  const int err = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (err < 0) throw std::runtime_error("cannot open " + log_path);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (descriptor_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(descriptor_limit),
                         static_cast<rlim_t>(descriptor_limit)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent, and the closed pipe ends the parent's wait at once.
    _exit(127);
  }
  // While the parent held a write end, read could not report end of file, and a server that died
  // early would cost the full timeout.
  close(out[1]);
  close(err);

  // Read "game-port N" and "relay-port N".
  std::string text;
  // The 20 seconds cover both ports together; the time left is worked out again on each pass.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (game_port_ == 0 || relay_port_ == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The whole text is parsed again after each read because a pair may arrive in pieces, such as
    // "game-por" and then "t 40123". Parsing stops at the first thing that isn't a word and a
    // number, so the ports must be printed before any other text.
    std::istringstream lines(text);
    std::string word;
    unsigned port = 0;
    while (lines >> word >> port) {
      if (word == "game-port") game_port_ = static_cast<unsigned short>(port);
      if (word == "relay-port") relay_port_ = static_cast<unsigned short>(port);
    }
  }
  close(out[0]);
  if (game_port_ == 0 || relay_port_ == 0) {
    // A constructor that throws gets no destructor call, so the child has to be stopped here.
    // Doing it before log() also lets the message include the server's last output.
    stop(std::chrono::milliseconds(2000));
    throw std::runtime_error("server did not report its ports; log:\n" + log());
  }
}

ServerProcess::~ServerProcess() {
  if (!reaped_) stop(std::chrono::seconds(5));
}

bool ServerProcess::running() {
  if (reaped_) return false;
  // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended; the status
  // is kept for a later stop() or wait().
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<int> ServerProcess::stop(std::chrono::milliseconds patience) {
  if (!reaped_) kill(pid_, SIGTERM);
  return wait(patience);
}

// Checks every 5 ms and kills the child once patience runs out. The blocking waitpid after SIGKILL
// leaves no zombie. Only the call that had to kill returns nullopt; later calls return the stored
// status. That status is raw: on Linux, exit code 1 reads as 256, so decode it with WEXITSTATUS.
std::optional<int> ServerProcess::wait(std::chrono::milliseconds patience) {
  if (!reaped_) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!reaped_) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return status_;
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
    // For i = 7 the digits are "00007", which with the default prefixes gives account "acct00007",
    // password "pw00007x" (note the final x) and nickname "p00007".
    std::snprintf(digits, sizeof digits, "%05d", i);
    SeedAccount a{prefix + digits, std::string("pw") + digits + "x", nick_prefix + digits};
    if (store.create(a.account, a.password) != server::AccountStore::CreateResult::created) {
      throw std::runtime_error("cannot seed account " + a.account);
    }
    // Logging in supplies the id that set_nickname needs, since create reports only a result.
    const auto login = store.login(a.account, a.password);
    if (store.set_nickname(login.id, a.nickname) != server::AccountStore::NicknameResult::set) {
      throw std::runtime_error("cannot seed nickname " + a.nickname);
    }
    accounts.push_back(std::move(a));
  }
  return accounts;
}

}  // namespace quendrith::testkit
