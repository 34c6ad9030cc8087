/*
 * Starts programs for tests and reads their output as pairs of a word and a value. ChildProcess
 * forks one program with its standard output on a pipe; its waiting methods share a reaped flag
 * and a status, so a finished child is collected once. ScriptedServer runs a launcher through a
 * ChildProcess to its end, then keeps only the pid and port it printed and manages that server by
 * pid.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quendrith::testkit {
namespace {

// Words and values of the whole lines in `text`.
PrintedValues values_in(const std::string& text) {
  PrintedValues values;
  // Text after the last newline may be half a word, so it is dropped: "port 80\npid 12" yields
  // only port. Without any newline, npos + 1 wraps to 0 and nothing is parsed.
  std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, value;
    if (words >> word >> value) values.emplace_back(word, value);
  }
  return values;
}

bool printed_all(const PrintedValues& values, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return value_of(values, w).has_value(); });
}

// Whether `pid` has ended, reaping it if it is this process's to reap.
bool gone(pid_t pid, int* status) {
  // Zero means the child still runs. The status is written only when this call reaps.
  const pid_t reaped = waitpid(pid, status, WNOHANG);
  if (reaped == pid) return true;
  if (reaped < 0 && errno == ECHILD) return kill(pid, 0) != 0;  // not ours to wait for
  return false;
}

}  // namespace

std::optional<std::string> value_of(const PrintedValues& values, const std::string& word) {
  // The first match wins if a word was printed twice.
  for (const auto& [w, value] : values) {
    if (w == word) return value;
  }
  return std::nullopt;
}

std::optional<int> stop_process(pid_t pid, int signal, std::chrono::milliseconds patience) {
  // To kill, zero and negative pids mean process groups, so they must not get through.
  if (pid <= 0) return std::nullopt;
  int status = 0;
  if (gone(pid, &status)) return status;
  kill(pid, signal);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!gone(pid, &status)) {
    if (std::chrono::steady_clock::now() > deadline) {
      // Out of patience: the empty result tells the caller that the process had to be killed.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const Options& options) {
  if (argv.empty()) throw std::runtime_error("no program to run");
  int out[2];
  // Close-on-exec keeps these ends out of other programs; the copy dup2 makes for the child's
  // stdout does not inherit the flag.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int err = -1;
  if (!options.stderr_path.empty()) {
    err =
        open(options.stderr_path.c_str(),
             O_WRONLY | O_CREAT | O_CLOEXEC | (options.truncate_stderr ? O_TRUNC : O_APPEND), 0600);
    if (err < 0) {
      close(out[0]);
      close(out[1]);
      throw std::runtime_error("cannot open " + options.stderr_path);
    }
  }
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    if (options.descriptor_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.descriptor_limit),
                         static_cast<rlim_t>(options.descriptor_limit)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execv(args[0], args.data());
    // Reached only if execv fails; _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  // While the parent held this end open, reading could never reach end of file.
  close(out[1]);
  if (err >= 0) close(err);
  if (pid_ < 0) {
    close(out[0]);
    throw std::runtime_error("fork failed");
  }
  output_ = out[0];
}

ChildProcess::~ChildProcess() {
  stop(std::chrono::seconds(5));
  stop_reading();
}

void ChildProcess::stop_reading() {
  if (output_ >= 0) close(output_);
  // The -1 ends the read loops and makes a second call harmless.
  output_ = -1;
}

const PrintedValues& ChildProcess::read_until(const std::vector<std::string>& words,
                                              std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (output_ >= 0 && !printed_all(values_, words)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{output_, POLLIN, 0};
    // One deadline covers the whole call. The check on left comes first because a negative timeout
    // would make poll wait forever. Callers get whatever has arrived, perhaps without the wanted
    // words.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) {
      stop_reading();
      break;
    }
    text_.append(buffer, static_cast<std::size_t>(n));
    // Parsing the whole text again joins lines that were split between two reads.
    values_ = values_in(text_);
  }
  return values_;
}

const std::string& ChildProcess::read_all() {
  char buffer[512];
  ssize_t n = 0;
  // Blocks without a time limit until every holder of the pipe's write end has closed it.
  while (output_ >= 0 && (n = read(output_, buffer, sizeof buffer)) > 0) {
    text_.append(buffer, static_cast<std::size_t>(n));
  }
  stop_reading();
  values_ = values_in(text_ + "\n");
  return text_;
}

bool ChildProcess::running() {
  if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<int> ChildProcess::stop(std::chrono::milliseconds patience, int signal) {
  // Once reaped, the pid may belong to another process, so it gets no signal.
  if (!reaped_) kill(pid_, signal);
  return wait(patience);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds patience) {
  if (reaped_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (waitpid(pid_, &status_, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      reaped_ = true;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reaped_ = true;
  return status_;
}

ScriptedServer::ScriptedServer(std::vector<std::string> argv, const std::string& errors_path) {
  // As subreaper, this process inherits the server when its launcher exits, which lets gone reap
  // it by waitpid.
  static const bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)subreaper;
  const std::string name = argv.empty() ? std::string() : argv.front();
  ChildProcess script(std::move(argv), {.stderr_path = errors_path});
  text_ = script.read_all();
  const std::string& text = text_;
  const auto status = script.wait(std::chrono::seconds(120));
  printed_ = values_in(text + "\n");
  if (const auto pid = value_of(printed_, "pid")) pid_ = std::stoi(*pid);
  if (const auto port = value_of(printed_, "port")) {
    port_ = static_cast<unsigned short>(std::stoi(*port));
  }
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || pid_ <= 0 || port_ == 0) {
    std::ifstream errors(errors_path);
    std::stringstream complaint;
    complaint << errors.rdbuf();
    // A throwing constructor gets no destructor call, so a server that did start is killed here.
    if (pid_ > 0) stop(SIGKILL);
    throw std::runtime_error(name + " failed:\n" + text + complaint.str());
  }
}

ScriptedServer::~ScriptedServer() {
  stop();
}

bool ScriptedServer::running() const {
  int status = 0;
  return pid_ > 0 && !gone(pid_, &status);
}

void ScriptedServer::stop(int signal, std::chrono::milliseconds patience) {
  stop_process(pid_, signal, patience);
  // Makes running report false and the destructor's later stop do nothing.
  pid_ = -1;
}

}  // namespace quendrith::testkit
