// Texts the operator sends to players (a broadcast, a kick's reason): one protocol field and one
// chat line each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quendrith::server {

// Broadcasts share the chat's limit of 200 characters a message.
inline constexpr std::size_t kMaxOperatorTextChars = 200;

// `text` on one line: control characters and line or paragraph separators become spaces, and
// spaces at either end go. Nullopt for text that is not well-formed UTF-8 or is longer than
// `max_chars` characters.
std::optional<std::string> operator_line(std::string_view text,
                                         std::size_t max_chars = kMaxOperatorTextChars);

}  // namespace quendrith::server
