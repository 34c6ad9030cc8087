#include "chat_server_child.hpp"

#include <unistd.h>

#include <vector>

namespace quendrith::load {

// --stop-with: a tool killed mid-round leaves no chat server behind.
ChatServerChild::ChatServerChild(const std::string& start_script, const std::string& secret,
                                 const std::string& dir)
    : server_(
          {start_script, "--secret", secret, "--dir", dir, "--stop-with", std::to_string(getpid())},
          dir + ".start-errors") {}

}  // namespace quendrith::load
