// Checks on texts that players type: lengths as the client counts them and nickname characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quendrith::server {

// Length in UTF-16 code units, the unit the client counts in; nullopt for text that is not
// well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::size_t> utf16_length(std::string_view utf8);

// A nickname travels as a protocol field, as a line of the position datagrams and inside the
// client's rich-text mark-up, so line feeds, control characters and angle brackets are refused.
bool nickname_characters_allowed(std::string_view utf8);

// An account name is stored, logged and shown back in the client's account field: NUL and other
// control characters (C0, DEL, C1) are refused.
bool account_characters_allowed(std::string_view utf8);

inline constexpr std::size_t kMinCredentialUnits = 8;
inline constexpr std::size_t kMaxCredentialUnits = 10;
inline constexpr std::size_t kMaxNicknameUnits = 7;

// Account and password both need 8 to 10 UTF-16 units.
bool credential_length_ok(std::string_view utf8);

}  // namespace quendrith::server
