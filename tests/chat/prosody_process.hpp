// Starts the chat server with scripts/prosody-start on a free loopback port, in a directory of
// its own, and stops it by its pid.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "child_process.hpp"

namespace quendrith::testkit {

class ProsodyProcess {
 public:
  // Runs scripts/prosody-start --secret `secret` --dir `dir` plus `extra_args`. Throws
  // std::runtime_error, with the script's complaint, when the server does not come up.
  ProsodyProcess(const std::string& secret, const std::string& dir,
                 std::vector<std::string> extra_args = {});

  pid_t pid() const { return server_.pid(); }
  int port() const { return server_.port(); }
  bool running() const { return server_.running(); }
  // SIGTERM (or `signal`), then SIGKILL if it has not gone within a few seconds.
  void stop(int signal = SIGTERM) { server_.stop(signal, std::chrono::seconds(5)); }
  std::string log() const;  // the server's own log

 private:
  std::string dir_;
  ScriptedServer server_;
};

}  // namespace quendrith::testkit
