/*
 * Runs a server binary as a child process, learns its game port from its standard output and ends
 * it by pid. The constructor forks, the child execs the binary with both ports given as 0, and the
 * parent reads a pipe until a "game-port" pair arrives or 20 seconds pass. The destructor and a
 * failed start share Stop, which uses pid_ to tell whether a child is left to reap.
 */
#include "server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace q::testkit {

std::string GameServerProcess::Binary() {
  // A variable that is set but empty counts as unset; any other value is returned without a check
  // that the file exists.
  if (const char* b = std::getenv("QUENDRITH_SERVER_BINARY"); b && *b) return b;
  std::error_code ec;
  for (const char* candidate : {QUENDRITH_TEST_SERVER_BINARY, QUENDRITH_TEST_SERVER_FALLBACK})
    if (*candidate && std::filesystem::is_regular_file(candidate, ec)) return candidate;
  return {};
}

GameServerProcess::GameServerProcess(const std::string& binary, const std::string& db,
                                     const std::string& logPath) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int err = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err < 0) throw std::runtime_error("cannot open " + logPath);
  std::vector<std::string> args = {
      binary, "--listen", "127.0.0.1", "--game-port", "0", "--relay-port", "0", "--db", db};
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (gamePort_ == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    // Each poll gets just what is left of the 20 seconds, so output without the port cannot
    // stretch the wait.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    // Zero means that no write end is open any more. The parent closed its own copy, so a child
    // that exits early, as after a failed exec, ends the wait before the deadline.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    std::istringstream lines(text);
    std::string word;
    int port = 0;
    while (lines >> word >> port)
      if (word == "game-port") gamePort_ = port;
  }
  ::close(out[0]);
  if (gamePort_ == 0) {
    // A constructor that throws gets no destructor call, so the child has to be ended here.
    Stop();
    throw std::runtime_error("the server did not report its game port; see " + logPath);
  }
}

GameServerProcess::~GameServerProcess() {
  Stop();
}

void GameServerProcess::Stop() {
  // kill reads 0 and -1 as groups of processes, so neither may reach it. The check also makes a
  // second call do nothing.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

}  // namespace q::testkit
