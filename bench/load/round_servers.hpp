// The servers of one round, in a scratch folder of the round's own: the game server with the
// limits per address and on the account queue lifted, and the chat server when the round
// chats. Stopped, and the folder removed, when the round ends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_server_child.hpp"
#include "load_run.hpp"
#include "owed.hpp"
#include "server_process.hpp"

namespace quendrith::load {

// The arguments the game server gets: the lifted limits, then --server-arg options, which win.
std::vector<std::string> game_server_args(const Config& config);

class RoundServers {
 public:
  // Throws std::runtime_error when a server cannot be started.
  explicit RoundServers(const Config& config);

  testkit::ServerProcess& game() { return *game_; }
  ChatServerChild* chat() { return chat_ ? &*chat_ : nullptr; }
  // Throws std::runtime_error when a server has stopped.
  void check_running();
  // Whom the relay sends what, by the game server's own reading of its options.
  const Interest& interest() const { return interest_; }

 private:
  testkit::TempDir dir_;
  std::unique_ptr<testkit::ServerProcess> game_;
  std::optional<ChatServerChild> chat_;
  Interest interest_;
};

}  // namespace quendrith::load
