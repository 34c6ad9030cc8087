// The chat server under load, started by its script on free loopback ports with the game
// server's secret file, in a folder of the round's own: Prosody (scripts/prosody-start), stopped
// by its pid, or an ejabberd cluster (scripts/ejabberd-cluster-start), its balancer and nodes
// stopped by its stop script.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "server_child.hpp"

namespace quendrith::load {

class ChatServerChild {
 public:
  // Throws std::runtime_error, with the script's complaint, if the server does not come up.
  // `stop_script` empty: stopped by its pid; else run with `dir` to stop it.
  ChatServerChild(const std::string& start_script, const std::string& secret,
                  const std::string& dir, const std::vector<std::string>& extra = {},
                  std::string stop_script = "");
  ~ChatServerChild();
  ChatServerChild(const ChatServerChild&) = delete;
  ChatServerChild& operator=(const ChatServerChild&) = delete;

  pid_t pid() const { return pid_; }
  unsigned short port() const { return port_; }
  // The cluster's nodes' own ports, clients connecting to them without the balancer.
  const std::vector<unsigned short>& node_ports() const { return node_ports_; }
  // The server's processes together: the balancer and the nodes of a cluster.
  ProcessFigures figures() const;
  // Each node's of a cluster; empty for one process.
  std::vector<ProcessFigures> node_figures() const;
  bool running() const;

 private:
  void stop();

  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::vector<pid_t> node_pids_;
  std::vector<unsigned short> node_ports_;
  std::string dir_;
  std::string stop_script_;
};

}  // namespace quendrith::load
