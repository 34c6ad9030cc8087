/*
 * Starts a server through a script and looks after the daemon that the script leaves behind. The
 * constructor runs the script with its output on a pipe, waits for it to exit and takes the
 * daemon's pid and port from what it printed. From then on the daemon is watched, signalled and
 * reaped by that pid.
 */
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
  // A static local, so that the call is made once however many servers are started.
  static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)done;
}

bool gone(pid_t pid) {
  // Reaps the process if it has ended. A zombie still answers signal 0, so kill() alone would take
  // it for running.
  if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
  return kill(pid, 0) != 0;
}

}  // namespace

ChatServerChild::ChatServerChild(const std::string& start_script, const std::string& secret,
                                 const std::string& dir) {
  become_subreaper();
  // --stop-with: a tool killed mid-round leaves no chat server behind.
  std::vector<std::string> args = {
      start_script, "--secret", secret, "--dir", dir, "--stop-with", std::to_string(getpid())};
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
  // With this end left open, the read loop below would never see the end of the output.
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
  std::string word;
  std::string value;
  // Reads the output as pairs of words: "pid 4242" sets pid_ to 4242, and pairs with other names
  // are skipped.
  while (lines >> word >> value) {
    if (word == "pid") pid_ = std::stoi(value);
    if (word == "port") port_ = static_cast<unsigned short>(std::stoi(value));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || pid_ <= 0 || port_ == 0) {
    std::ifstream errors(errors_path);
    std::stringstream complaint;
    complaint << errors.rdbuf();
    // The destructor does not run for a constructor that throws, so the daemon has to be stopped
    // here.
    if (pid_ > 0) stop();
    throw std::runtime_error(start_script + " failed:\n" + text + complaint.str());
  }
}

ChatServerChild::~ChatServerChild() {
  stop();
}

bool ChatServerChild::running() const {
  return pid_ > 0 && !gone(pid_);
}

void ChatServerChild::stop() {
  if (pid_ <= 0) return;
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
