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
// It is also the player's occupant name in the chat rooms, which the chat servers prepare with
// the XMPP resource profile (RFC 3920 resourceprep): a nickname that profile would change (a
// full-width or other compatibility look-alike, a soft hyphen, a zero-width joiner) or refuse
// (bidirectional and other prohibited controls, code points unassigned in its Unicode 3.2, so
// every emoji) is refused here, so each chat identity has exactly one nickname. So is the name
// the game server's own chat session speaks under.
bool nickname_characters_allowed(std::string_view utf8);

// The game server's own name in the chat rooms; no player may take it.
inline constexpr std::string_view kOperatorNickname = "系统";

// An account name is stored, logged and shown back in the client's account field: NUL and other
// control characters (C0, DEL, C1) are refused.
bool account_characters_allowed(std::string_view utf8);

inline constexpr std::size_t kMinCredentialUnits = 8;
inline constexpr std::size_t kMaxCredentialUnits = 10;
inline constexpr std::size_t kMaxNicknameUnits = 7;

// Account and password both need 8 to 10 UTF-16 units.
bool credential_length_ok(std::string_view utf8);

}  // namespace quendrith::server
