#pragma once
// The names of the game-server messages: field 0 is the category, field 1 the kind (or, in a
// sign-in reply, the result code). Kinds are compared as whole strings ("1" and "01" differ).
#include <string_view>

namespace q::protocol {

// ---------- field 0 ----------
inline constexpr std::string_view kSignInCategory = "0";
inline constexpr std::string_view kTradeCategory = "1";
inline constexpr std::string_view kChatCategory = "2";

// ---------- category "0": registration, login, nickname ----------

// Client to server, field 1.
inline constexpr std::string_view kRegisterKind = "0";  // account, password
inline constexpr std::string_view kLoginKind = "1";     // account, password
inline constexpr std::string_view kNicknameKind = "2";  // account, password, nickname

// Server to client, field 1: the result code.
inline constexpr std::string_view kRegisterBadLength = "0";
inline constexpr std::string_view kAccountExists = "1";
inline constexpr std::string_view kRegistered = "2";
inline constexpr std::string_view kRegisterFailed = "3";
inline constexpr std::string_view kRegisterUnknownError = "4";
inline constexpr std::string_view kLoggedIn = "5";  // field 2: the nickname, empty if none
inline constexpr std::string_view kLoginWrong = "6";
inline constexpr std::string_view kLoginUnknownError = "7";
inline constexpr std::string_view kNicknameBadLength = "8";
inline constexpr std::string_view kNicknameTaken = "9";
inline constexpr std::string_view kNicknameSet = "10";  // field 2: the nickname now set
inline constexpr std::string_view kNicknameFailed = "11";
inline constexpr std::string_view kLoginExpired = "12";
inline constexpr std::string_view kNicknameUnknownError = "13";
// The nickname holds a character the game does not allow in one (the chat servers would fold
// it into a look-alike or refuse it); not its length, nor taken.
inline constexpr std::string_view kNicknameBadCharacters = "14";

// ---------- category "1": trading between two players ----------

// Field 1 in both directions. Every delivered trade message has in field 2 the nickname of
// the player whose action it reports; "3" has the item id in field 3.
inline constexpr std::string_view kTradeRequest = "0";
inline constexpr std::string_view kTradeAccept = "1";
inline constexpr std::string_view kTradeRefuse = "2";
inline constexpr std::string_view kTradeAddItem = "3";
inline constexpr std::string_view kTradeTakeBack = "4";
inline constexpr std::string_view kTradeLock = "5";
inline constexpr std::string_view kTradeUnlock = "6";
inline constexpr std::string_view kTradeConfirm = "7";
inline constexpr std::string_view kTradeCancel = "8";
// Server to client only: the trade is done (field 2 the partner). The server sends it to both
// players when it passes the second confirmation of an unchanged trade; a client completes the
// exchange on it and on nothing else.
inline constexpr std::string_view kTradeCommit = "9";

// ---------- category "2": chat ----------

// Field 1 in both directions. The client asks "2\n0" once it is logged in with a nickname; the
// server answers "2\n0\n<chat user>\n<token>" (docs/chat.md), and nothing without a nickname.
inline constexpr std::string_view kChatTokenKind = "0";

}  // namespace q::protocol
