/*
 * Drives the operator's side of a server from a test: it runs the admin program as a child
 * process, fetches pages over loopback HTTP and picks values out of the text that comes back. The
 * metrics helpers form a chain, in which the port is read from the server's log, a request to that
 * port gives a body, and one sample is looked up in that body. Failures to connect or to find
 * something come back as values (status 0, port 0, no sample), while failures to set up a child
 * process throw. The helpers share no state between calls.
 */
#include "admin_support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "server_process.hpp"

namespace quendrith::testkit {
namespace {

// Reads until end of file, which a pipe reports once all its write ends are closed, so the caller
// must close its own copy first. A read error ends the text in the same way.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// The environment for a run as another user: the sanitizers' report and suppression files lie in
// the build and source folders, which that user may not reach, so its reports go to its standard
// error instead (the console is one thread: there is nothing to suppress).
std::vector<std::string> EnvironmentForAnotherUser() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    for (const char* name : {"TSAN_OPTIONS=", "ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="}) {
      if (entry.rfind(name, 0) != 0) continue;
      // The options are split at white space and joined again without the two file paths:
      // "TSAN_OPTIONS=halt_on_error=1 log_path=/x" becomes "TSAN_OPTIONS=halt_on_error=1".
      std::istringstream words(entry.substr(std::string(name).size()));
      std::string kept = name;
      for (std::string word; words >> word;) {
        if (word.rfind("log_path=", 0) == 0 || word.rfind("suppressions=", 0) == 0) continue;
        kept += (kept.back() == '=' ? "" : " ") + word;
      }
      entry = kept;
    }
    env.push_back(std::move(entry));
  }
  return env;
}

}  // namespace

AdminRun run_admin(const std::string& socket, const std::vector<std::string>& args,
                   std::optional<uid_t> uid) {
  std::vector<std::string> argv = {QUENDRITH_ADMIN_BINARY, "--socket", socket};
  argv.insert(argv.end(), args.begin(), args.end());
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Opened before the user changes: the build may lie where that user cannot reach (a private
  // temporary folder), and the program file itself is what it runs.
  const int program = open(QUENDRITH_ADMIN_BINARY, O_RDONLY | O_CLOEXEC);
  if (program < 0) throw std::runtime_error("cannot open " + std::string(QUENDRITH_ADMIN_BINARY));
  std::vector<std::string> env = uid ? EnvironmentForAnotherUser() : std::vector<std::string>{};
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must stay unchanged until the child has
  // called fexecve.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The copies made by dup2 lack the close-on-exec flag, so they outlive fexecve while the
    // pipe's original descriptors close there.
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // The group goes first, because after setuid the process no longer has the right to change it.
    // The user's number serves as the group's number too.
    if (uid && (setgid(*uid) != 0 || setuid(*uid) != 0)) _exit(126);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    fexecve(program, raw.data(), uid ? envp.data() : environ);
    // Reached when fexecve fails. The caller sees 127 here, or 126 for a failed change of user, as
    // the run's exit code.
    _exit(127);
  }
  close(program);
  // Without closing these, the parent would hold a write end itself and read_all would never see
  // the end of the output.
  close(out[1]);
  close(err[1]);
  AdminRun run;
  // The outputs are small: the pipes do not fill before the program ends.
  int status = 0;
  waitpid(pid, &status, 0);
  run.out = read_all(out[0]);
  run.err = read_all(err[0]);
  close(out[0]);
  close(err[0]);
  // A program ended by a signal has no exit code and is reported as -1.
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Asks the server to close the connection after its answer, so the end of the stream marks the end
// of the reply. Status stays 0 when the connection fails or the answer does not begin as HTTP/1.1.
HttpReply http_request(unsigned short port, const std::string& method, const std::string& path) {
  HttpReply reply;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return reply;
  }
  const std::string request =
      method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // The time left is worked out anew for each wait, so an answer that trickles in still gets 10
    // s in total.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (text.rfind("HTTP/1.1 ", 0) != 0) return reply;
  // "HTTP/1.1 " is 9 characters long, so in "HTTP/1.1 200 OK" the three characters from index 9
  // are 200.
  reply.status = std::stoi(text.substr(9, 3));
  const auto body = text.find("\r\n\r\n");
  if (body != std::string::npos) reply.body = text.substr(body + 4);
  return reply;
}

unsigned short metrics_port(const std::string& log) {
  std::smatch match;
  static const std::regex pattern(R"(metrics on http://127\.0\.0\.1:(\d+)/metrics)");
  if (!std::regex_search(log, match, pattern)) return 0;
  return static_cast<unsigned short>(std::stoi(match[1]));
}

unsigned short metrics_port(const ServerProcess& server) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const unsigned short port = metrics_port(server.log());
    // The log is read before the clock is checked, so it is looked at once even after a long
    // delay; 0 means the line did not come in time.
    if (port != 0 || std::chrono::steady_clock::now() > deadline) return port;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<double> sample(const std::string& text, const std::string& series) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The space after the name is part of the match: asking for x_total finds "x_total 3" but not
    // "x_total_sum 3" or "x_total{a="b"} 3".
    if (line.size() > series.size() && line.compare(0, series.size(), series) == 0 &&
        line[series.size()] == ' ') {
      return std::stod(line.substr(series.size() + 1));
    }
  }
  return std::nullopt;
}

std::string my_name() {
  const passwd* entry = getpwuid(geteuid());
  // A user without a passwd entry, as happens in containers, is named by number.
  return entry ? entry->pw_name : "uid " + std::to_string(geteuid());
}

unsigned short free_port() {
  // Below the range the kernel hands out to outgoing connections, which could take a port
  // between this check and the server binding it (scripts/prosody-start picks its ports so too).
  std::random_device random;
  std::uniform_int_distribution<int> pick(10000, 32767);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto port = static_cast<unsigned short>(pick(random));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful bind shows that the port is free, and closing the socket gives it up again.
    // Nothing reserves it for the caller.
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (free) return port;
  }
  throw std::runtime_error("no free port found");
}

}  // namespace quendrith::testkit
