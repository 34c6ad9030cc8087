/*
 * Starts a server as a child process, learns its ports from its standard output and reads process
 * and UDP figures from /proc. The constructor forks, then reads the pipe until both ports are
 * known, the pipe ends or 30 seconds pass. After that the pid serves for figures and signals until
 * the child is reaped; reaped_ records this, so that a pid the kernel may have given to another
 * process is not signalled.
 */
#include "server_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quendrith::load {

ProcessFigures figures_of(pid_t pid) {
  ProcessFigures f;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream stat(dir + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may itself hold a ')', so the last one in the text is the one that closes it.
  const auto paren = text.rfind(')');
  if (paren != std::string::npos && paren + 2 < text.size()) {
    // Fields after the command name, which is in parentheses and may hold blanks; utime and
    // stime are fields 14 and 15.
    std::istringstream rest(text.substr(paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The first word after the name is field 3, hence the start. With 100 ticks a second, utime
    // 250 and stime 50 give 3 s. A process that is gone leaves the figures at 0.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    f.cpu_s = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::ifstream status(dir + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) f.rss_kib = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) f.peak_kib = std::stol(line.substr(6));
    if (line.rfind("Threads:", 0) == 0) f.threads = std::stoi(line.substr(8));
  }
  return f;
}

unsigned long long udp_receive_drops() {
  std::ifstream in("/proc/net/snmp");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Udp:", 0) != 0) continue;
    std::istringstream words(line.substr(4));
    // The file has two "Udp:" lines, names and then values in the same order, so the counter is
    // found by its name and not by a fixed column.
    if (names.empty()) {
      for (std::string w; words >> w;) names.push_back(w);
      continue;
    }
    std::string value;
    for (const auto& name : names) {
      if (!(words >> value)) break;
      if (name == "RcvbufErrors") return std::stoull(value);
    }
  }
  return 0;
}

ServerChild::ServerChild(const std::string& binary, const std::string& db,
                         const std::string& log_path, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {binary, "--game-port", "0", "--relay-port", "0", "--db", db};
  args.insert(args.end(), extra.begin(), extra.end());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int err = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (err < 0) throw std::runtime_error("cannot open " + log_path);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The copies made by dup2 lose the close-on-exec flag, so the server keeps its output and log
    // while the original descriptors close at execv.
    dup2(out[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited from the
    // parent; the closing pipe then ends the parent's wait early.
    _exit(127);
  }
  // The parent's write end must go, or read() would not see the end of the pipe when the child
  // dies.
  close(out[1]);
  close(err);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (game_port_ == 0 || relay_port_ == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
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
    // The destructor does not run for an object whose constructor throws, so the child is stopped
    // here.
    stop();
    throw std::runtime_error(binary + " did not report its ports; see " + log_path);
  }
}

ServerChild::~ServerChild() {
  stop();
}

ProcessFigures ServerChild::figures() const {
  return figures_of(pid_);
}

bool ServerChild::running() {
  // This wait also reaps a child that has exited, so the result must be kept for stop().
  if (!reaped_ && waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

void ServerChild::stop() {
  if (reaped_ || pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Checks every 5 ms for up to 10 seconds, then kills the child and waits until it is reaped.
  while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reaped_ = true;
}

}  // namespace quendrith::load
