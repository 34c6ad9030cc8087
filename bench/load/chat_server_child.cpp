#include "chat_server_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quendrith::load {
namespace {

// The script exits and leaves the server running; as a subreaper this process inherits it and
// can reap it once stopped.
void become_subreaper() {
  static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)done;
}

bool gone(pid_t pid) {
  if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
  return kill(pid, 0) != 0;
}

}  // namespace

ChatServerChild::ChatServerChild(const std::string& start_script, const std::string& secret,
                                 const std::string& dir, const std::vector<std::string>& extra,
                                 std::string stop_script)
    : dir_(dir), stop_script_(std::move(stop_script)) {
  become_subreaper();
  // --stop-with: a tool killed mid-round leaves no chat server behind.
  std::vector<std::string> args = {
      start_script, "--secret", secret, "--dir", dir, "--stop-with", std::to_string(getpid())};
  args.insert(args.end(), extra.begin(), extra.end());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string errors_path = dir + ".start-errors";
  const pid_t script = fork();
  if (script < 0) throw std::runtime_error("fork failed");
  if (script == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(script, &status, 0);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, value, n, pid_word, pid, port_word, port;
    words >> word >> value;
    if (word == "pid") pid_ = std::stoi(value);
    if (word == "port") port_ = static_cast<unsigned short>(std::stoi(value));
    // "node I pid N port N name NAME"
    if (word == "node" && words >> pid_word >> pid >> port_word >> port) {
      node_pids_.push_back(std::stoi(pid));
      node_ports_.push_back(static_cast<unsigned short>(std::stoi(port)));
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || pid_ <= 0 || port_ == 0) {
    std::ifstream errors(errors_path);
    std::stringstream complaint;
    complaint << errors.rdbuf();
    if (pid_ > 0) stop();
    throw std::runtime_error(start_script + " failed:\n" + text + complaint.str());
  }
}

ChatServerChild::~ChatServerChild() {
  stop();
}

bool ChatServerChild::running() const {
  if (pid_ <= 0 || gone(pid_)) return false;
  for (const pid_t node : node_pids_) {
    if (gone(node)) return false;
  }
  return true;
}

ProcessFigures ChatServerChild::figures() const {
  ProcessFigures total = figures_of(pid_);
  for (const auto& f : node_figures()) {
    total.cpu_s += f.cpu_s;
    total.rss_kib += f.rss_kib;
    total.peak_kib += f.peak_kib;
    total.threads += f.threads;
  }
  return total;
}

std::vector<ProcessFigures> ChatServerChild::node_figures() const {
  std::vector<ProcessFigures> figures;
  for (const pid_t node : node_pids_) figures.push_back(figures_of(node));
  return figures;
}

void ChatServerChild::stop() {
  if (pid_ <= 0) return;
  if (!stop_script_.empty()) {
    const pid_t stopper = fork();
    if (stopper == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execl(stop_script_.c_str(), stop_script_.c_str(), dir_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (stopper > 0) waitpid(stopper, nullptr, 0);
    // Reap what the script stopped: this process inherited them.
    for (const pid_t child : node_pids_) waitpid(child, nullptr, WNOHANG);
  }
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gone(pid_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

}  // namespace quendrith::load
