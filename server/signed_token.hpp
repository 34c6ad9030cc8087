// Compact signed tokens: an HS256 JSON Web Token, "header.payload.signature" in base64url
// without padding, header {"alg":"HS256","typ":"JWT"}. The chat login and the resume token are
// both of this form, each with its own key and claims.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "chat_secret.hpp"

namespace quendrith::server {

enum class SignedTokenError { malformed, bad_signature };

// `payload` is the JSON text of the claims.
std::string sign_token(const ChatSecret& key, std::string_view payload);

// The payload's JSON text of a token signed with `key`; the claims are the caller's to check.
std::variant<std::string, SignedTokenError> open_token(const ChatSecret& key,
                                                       std::string_view token);

}  // namespace quendrith::server
