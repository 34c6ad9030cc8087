// The chat server under load, started by its script on free loopback ports with the game
// server's secret file, in a folder of the round's own: Prosody (scripts/prosody-start), stopped
// by its pid, or an ejabberd cluster (scripts/ejabberd-cluster-start), its balancer and nodes
// stopped by its stop script.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "process_figures.hpp"

namespace quendrith::load {

struct ChatNode {
  int number = 0;
  pid_t pid = -1;
  unsigned short port = 0;  // its own client port, beside the balancer's
};

// The nodes a cluster's start script tells of, one line "node I pid N port N ..." each.
// Throws std::runtime_error on a node line it cannot read.
std::vector<ChatNode> chat_nodes_in(const std::string& printed);

struct ChatServerScripts {
  std::string start;
  std::string stop;                // empty: stopped by the pid the start script printed
  std::vector<std::string> extra;  // more arguments for the start script
};

class ChatServerChild {
 public:
  // Throws std::runtime_error, with the script's complaint, if the server does not come up.
  ChatServerChild(const ChatServerScripts& scripts, const std::string& secret,
                  const std::string& dir);
  ~ChatServerChild();
  ChatServerChild(const ChatServerChild&) = delete;
  ChatServerChild& operator=(const ChatServerChild&) = delete;

  pid_t pid() const { return server_.pid(); }
  // Where clients connect: the one process's port, or the cluster's balancer's.
  unsigned short port() const { return server_.port(); }
  const std::vector<ChatNode>& nodes() const { return nodes_; }
  // The server's processes together: the balancer and the nodes of a cluster.
  testkit::ProcessFigures figures() const;
  // Each node's of a cluster, in the order of nodes(); empty for one process.
  std::vector<testkit::ProcessFigures> node_figures() const;
  bool running() const;
  void stop();

 private:
  testkit::ScriptedServer server_;
  std::vector<ChatNode> nodes_;
  std::string dir_;
  std::string stop_script_;
};

}  // namespace quendrith::load
