// The chat server under load: Prosody started by scripts/prosody-start on a free loopback port
// with the game server's secret file, in a folder of the round's own, and stopped by its pid.
#pragma once

#include <sys/types.h>

#include <string>

#include "server_child.hpp"

namespace quendrith::load {

class ChatServerChild {
 public:
  // Throws std::runtime_error, with the script's complaint, if the server does not come up.
  ChatServerChild(const std::string& start_script, const std::string& secret,
                  const std::string& dir);
  ~ChatServerChild();
  ChatServerChild(const ChatServerChild&) = delete;
  ChatServerChild& operator=(const ChatServerChild&) = delete;

  pid_t pid() const { return pid_; }
  unsigned short port() const { return port_; }
  ProcessFigures figures() const { return figures_of(pid_); }
  bool running() const;

 private:
  void stop();

  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

}  // namespace quendrith::load
