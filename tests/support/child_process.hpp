// Processes that tests, benchmarks and the load tool start: the programs they run as children,
// and the servers a start script leaves running. Each is stopped by its pid, never by name.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendrith::testkit {

// Lines "word value" as a program prints them, in order (a word may come more than once).
using PrintedValues = std::vector<std::pair<std::string, std::string>>;

// The first value printed for `word`, or nullopt.
std::optional<std::string> value_of(const PrintedValues& values, const std::string& word);

// A program run as a child of this process, its stdout into a pipe read here, its stderr to a
// file (or inherited). Stopped when destroyed.
class ChildProcess {
 public:
  struct Options {
    std::string stderr_path;      // empty: this process's stderr
    bool truncate_stderr = true;  // false: appended to
    long descriptor_limit = 0;    // when positive, the child's limit of open files (soft and hard)
  };

  // Runs argv[0] with `argv`. Throws std::runtime_error when it cannot be started.
  ChildProcess(std::vector<std::string> argv, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Reads stdout until every one of `words` has been printed, stdout closes or `patience`
  // passes; returns all that was printed so far.
  const PrintedValues& read_until(const std::vector<std::string>& words,
                                  std::chrono::milliseconds patience);
  // Reads stdout until the child closes it; the text printed since the start.
  const std::string& read_all();
  // Closes this end of the pipe: whatever the child prints later fails with EPIPE instead of
  // filling the pipe and blocking it.
  void stop_reading();

  bool running();
  // Sends `signal` and waits; the exit status as from waitpid(), or nullopt if it had to be
  // killed after `patience`. Nothing happens once it has been reaped.
  std::optional<int> stop(std::chrono::milliseconds patience = std::chrono::seconds(10),
                          int signal = SIGTERM);
  // Waits for it to end by itself, as stop() does after its signal.
  std::optional<int> wait(std::chrono::milliseconds patience = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string text_;
  PrintedValues values_;
};

// A server that a start script leaves running when it exits, printing "pid N" and "port N"
// (and whatever else it tells) on stdout. This process becomes a subreaper, so it inherits the
// server and can reap it once stopped. Stopped when destroyed.
class ScriptedServer {
 public:
  // Runs the script `argv` to its end, its stderr to `errors_path`. Throws std::runtime_error,
  // with the script's output and complaint, unless it exits 0 having printed a pid and a port.
  ScriptedServer(std::vector<std::string> argv, const std::string& errors_path);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  pid_t pid() const { return pid_; }
  unsigned short port() const { return port_; }
  const PrintedValues& printed() const { return printed_; }
  // All that the script printed, for lines of more than one word and value.
  const std::string& text() const { return text_; }
  bool running() const;
  // `signal`, then SIGKILL if it has not gone within `patience`.
  void stop(int signal = SIGTERM, std::chrono::milliseconds patience = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  PrintedValues printed_;
  std::string text_;
};

// Stops process `pid`, a child of this process or one it inherited: `signal`, then SIGKILL once
// `patience` has passed, and reaps it. The wait status when it ended by itself; nullopt when it
// had to be killed or was not this process's to reap.
std::optional<int> stop_process(pid_t pid, int signal, std::chrono::milliseconds patience);

}  // namespace quendrith::testkit
