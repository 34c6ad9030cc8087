// "2\n0": a logged-in player with a nickname asks for its chat login. The token is issued for
// the nickname the server holds for the connection, never for one the client names.
#include <chrono>
#include <stdexcept>

#include "chat_token.hpp"
#include "game_server.hpp"
#include "log.hpp"
#include "protocol/bodies.hpp"

namespace quendrith::server {

void GameServer::handle_chat(Session& session, const std::vector<std::string_view>& fields) {
  if (fields.size() != 2 || fields[1] != q::protocol::kChatTokenKind) {
    log_debug("connection " + std::to_string(session.id()) + " sent a malformed chat request; " +
              "dropped");
    return;
  }
  if (!session.login || session.login->nickname.empty()) {
    log_info("chat login asked on connection " + std::to_string(session.id()) + " from " +
             session.address_text() +
             (session.login ? " without a nickname" : " before logging in") + "; no token");
    return;
  }
  if (!chat_secret_) {
    log_info("chat login asked for " + printable(session.login->nickname) +
             ", but chat is not set up; no token");
    return;
  }
  const ChatClaims claims = chat_claims_for(session.login->account_id, session.login->nickname,
                                            std::chrono::system_clock::now());
  std::string token;
  try {
    token = make_chat_token(*chat_secret_, claims);
  } catch (const std::invalid_argument&) {
    log_warn("no chat token for " + printable(session.login->nickname) +
             ": the nickname is not valid UTF-8");
    return;
  }
  session.send(q::protocol::ChatTokenReply(claims.user, token));
  ++chat_tokens_;
  if (log_enabled(LogLevel::debug)) {
    log_debug("chat login issued to " + claims.user + " as " + printable(claims.nickname));
  }
}

}  // namespace quendrith::server
