// The chat server under load: Prosody started by scripts/prosody-start on a free loopback port
// with the game server's secret file, in a folder of the round's own, and stopped by its pid.
#pragma once

#include <sys/types.h>

#include <string>

#include "child_process.hpp"
#include "process_figures.hpp"

namespace quendrith::load {

class ChatServerChild {
 public:
  // Throws std::runtime_error, with the script's complaint, if the server does not come up.
  ChatServerChild(const std::string& start_script, const std::string& secret,
                  const std::string& dir);

  pid_t pid() const { return server_.pid(); }
  unsigned short port() const { return server_.port(); }
  testkit::ProcessFigures figures() const { return testkit::figures_of(server_.pid()); }
  bool running() const { return server_.running(); }

 private:
  testkit::ScriptedServer server_;
};

}  // namespace quendrith::load
