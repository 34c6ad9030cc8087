// Category "4": a logged-in player's character (characters/character_book.hpp). What the
// connection sends is always about the account logged in on it.
#include <chrono>

#include "game_server.hpp"
#include "log.hpp"

namespace quendrith::server {

void GameServer::handle_character(Session& session, const std::vector<std::string_view>& fields) {
  if (!session.login) {
    log_debug("character message from connection " + std::to_string(session.id()) +
              " before logging in; dropped");
    return;
  }
  const auto replies = characters_.handle(session.id(), session.login->account_id, fields,
                                          std::chrono::steady_clock::now());
  for (const auto& body : replies) session.send(body);
}

}  // namespace quendrith::server
