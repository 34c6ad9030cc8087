// Helpers shared by the server benchmarks: process figures, descriptor limits and the bare
// echo servers that the server's figures are compared against.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "child_process.hpp"

namespace quendrith::bench {

// `args` plus the server options that lift its limits per address and on the account queue:
// these benchmarks load one server with thousands of clients at once, all from 127.0.0.1.
std::vector<std::string> with_load_limits_lifted(std::vector<std::string> args);

// Raises this process's descriptor limit to the hard limit and returns the new soft limit.
long raise_fd_limit();
// User + system CPU seconds used so far by process `pid`.
double cpu_seconds(pid_t pid);
// Resident memory of `pid` in KiB, now and at its peak.
long rss_kib(pid_t pid);
long peak_rss_kib(pid_t pid);

// A bare echo server in a child process (this executable, run with --serve-echo=tcp|udp), on a
// free loopback port. Stops by its pid when destroyed.
class EchoProcess {
 public:
  explicit EchoProcess(const std::string& kind);
  EchoProcess(const EchoProcess&) = delete;
  EchoProcess& operator=(const EchoProcess&) = delete;
  pid_t pid() const { return child_.pid(); }
  unsigned short port() const { return port_; }

 private:
  testkit::ChildProcess child_;
  unsigned short port_ = 0;
};

// Runs an echo server if argv asks for one (never returns then); otherwise returns.
void serve_echo_if_asked(int argc, char** argv);

}  // namespace quendrith::bench
