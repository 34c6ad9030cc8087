// The game server's statement that a chat user may log in to the chat server under a nickname
// until an expiry: an HS256 JSON Web Token whose payload is
//   {"exp": <unix seconds>, "iat": <unix seconds>, "nick": <nickname>, "sub": <chat user>}
// signed with the secret both servers share. The chat server's login module makes the same
// checks as verify_chat_token.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "chat_secret.hpp"

namespace quendrith::server {

// Long enough for a slow phone to connect, short enough that a leaked token is soon useless.
inline constexpr std::chrono::seconds kChatTokenLifetime{300};

struct ChatClaims {
  std::string user;          // the chat server's user name (JID localpart)
  std::string nickname;      // the only room nickname the holder may use
  std::int64_t expires = 0;  // unix seconds; the token is good while now < expires
  // Unix seconds of issue: the chat server voids a user's tokens issued up to a kick.
  std::int64_t issued = 0;
  bool operator==(const ChatClaims&) const = default;
};

enum class ChatTokenError { malformed, bad_signature, expired };

// The chat user of an account: "u" and the account id in decimal. Stable, unique per account
// and safe as a JID localpart whatever characters the account name holds.
std::string chat_user_for_account(std::int64_t account_id);

// The claims of a token issued now for a logged-in account with a nickname.
ChatClaims chat_claims_for(std::int64_t account_id, std::string_view nickname,
                           std::chrono::system_clock::time_point now);

// Throws std::invalid_argument when user or nickname is empty or not valid UTF-8.
std::string make_chat_token(const ChatSecret& secret, const ChatClaims& claims);

// The claims of a token signed with `secret` that has not expired at `now_unix`.
std::variant<ChatClaims, ChatTokenError> verify_chat_token(const ChatSecret& secret,
                                                           std::string_view token,
                                                           std::int64_t now_unix);

}  // namespace quendrith::server
