/*
 * Makes and checks the tokens that let a chat user log in under a nickname. On the issuing side
 * chat_claims_for fills in the claims and make_chat_token turns them into JSON and signs it;
 * verify_chat_token goes the other way, opening the signed token before it parses or judges the
 * claims. Nothing is stored between the two.
 */
#include "chat_token.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "signed_token.hpp"

namespace quendrith::server {

std::string chat_user_for_account(std::int64_t account_id) {
  return "u" + std::to_string(account_id);
}

// The time is cut to whole seconds and the expiry counted from that: issued at 1000, the token
// expires at 1300.
ChatClaims chat_claims_for(std::int64_t account_id, std::string_view nickname,
                           std::chrono::system_clock::time_point now) {
  const auto issued =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return {chat_user_for_account(account_id), std::string(nickname),
          issued + kChatTokenLifetime.count(), issued};
}

std::string make_chat_token(const ChatSecret& secret, const ChatClaims& claims) {
  if (claims.user.empty() || claims.nickname.empty()) {
    throw std::invalid_argument("a chat token needs a user and a nickname");
  }
  std::string payload;
  // dump() throws type_error on a string that is not UTF-8. It becomes invalid_argument, so
  // callers have one exception to catch for unusable claims.
  try {
    payload = nlohmann::json{{"sub", claims.user},
                             {"nick", claims.nickname},
                             {"exp", claims.expires},
                             {"iat", claims.issued}}
                  .dump();
  } catch (const nlohmann::json::type_error&) {
    throw std::invalid_argument("chat token claims are not valid UTF-8");
  }
  return sign_token(secret, payload);
}

std::variant<ChatClaims, ChatTokenError> verify_chat_token(const ChatSecret& secret,
                                                           std::string_view token,
                                                           std::int64_t now_unix) {
  const auto opened = open_token(secret, token);
  if (const auto* error = std::get_if<SignedTokenError>(&opened)) {
    // A bad signature keeps its own answer; other errors from opening the token count as
    // malformed.
    return *error == SignedTokenError::bad_signature ? ChatTokenError::bad_signature
                                                     : ChatTokenError::malformed;
  }
  const auto payload = nlohmann::json::parse(std::get<std::string>(opened), nullptr, false);
  // Also catches text that is not JSON, since a discarded value is no object.
  if (!payload.is_object()) return ChatTokenError::malformed;
  const auto sub = payload.find("sub");
  const auto nick = payload.find("nick");
  const auto exp = payload.find("exp");
  if (sub == payload.end() || !sub->is_string() || nick == payload.end() || !nick->is_string() ||
      exp == payload.end() || !exp->is_number_integer()) {
    return ChatTokenError::malformed;
  }
  const auto iat = payload.find("iat");
  // The issue time may be missing and is then taken as 0, but one of another type spoils the
  // token.
  if (iat != payload.end() && !iat->is_number_integer()) return ChatTokenError::malformed;
  ChatClaims claims{sub->get<std::string>(), nick->get<std::string>(), exp->get<std::int64_t>(),
                    iat == payload.end() ? 0 : iat->get<std::int64_t>()};
  if (claims.user.empty() || claims.nickname.empty()) return ChatTokenError::malformed;
  // The expiry second itself is already too late: with an expiry of 1300 the token is good at 1299
  // and expired at 1300.
  if (now_unix >= claims.expires) return ChatTokenError::expired;
  return claims;
}

}  // namespace quendrith::server
