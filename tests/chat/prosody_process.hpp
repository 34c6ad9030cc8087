// Starts the chat server with scripts/prosody-start on a free loopback port, in a directory of
// its own, and stops it by its pid.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quendrith::testkit {

class ProsodyProcess {
 public:
  // Runs scripts/prosody-start --secret `secret` --dir `dir` plus `extra_args`. Throws
  // std::runtime_error, with the script's complaint, when the server does not come up.
  ProsodyProcess(const std::string& secret, const std::string& dir,
                 std::vector<std::string> extra_args = {});
  ~ProsodyProcess();
  ProsodyProcess(const ProsodyProcess&) = delete;
  ProsodyProcess& operator=(const ProsodyProcess&) = delete;

  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  bool running() const;
  // SIGTERM (or `signal`), then SIGKILL if it has not gone within a few seconds.
  void stop(int signal = 15);
  std::string log() const;  // the server's own log

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string dir_;
};

}  // namespace quendrith::testkit
