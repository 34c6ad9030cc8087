#pragma once
// The messages the client and the game server exchange. A body is fields separated by line
// feeds: field 0 the category, field 1 the kind, then the arguments. The client never ends a
// body with a line feed. Kinds are compared as whole strings ("1" and "01" differ).
#include <optional>
#include <string>
#include <string_view>

namespace q::protocol {

// Field 0.
inline constexpr std::string_view kSignInCategory = "0";
inline constexpr std::string_view kTradeCategory = "1";

// ---------- category "0": registration, login, nickname ----------

// Client to server, field 1.
inline constexpr std::string_view kRegisterKind = "0";
inline constexpr std::string_view kLoginKind = "1";
inline constexpr std::string_view kNicknameKind = "2";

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

// The prompt shown for every code the game does not know, and for "4", "7" and "13".
inline constexpr std::string_view kUnknownErrorPrompt = "未知错误，联系Orvasek";

std::string RegisterRequest(std::string_view account, std::string_view password);
std::string LoginRequest(std::string_view account, std::string_view password);
std::string NicknameRequest(std::string_view account, std::string_view password,
                            std::string_view nickname);

// The login prompt's text for a sign-in result code; none for a code outside "0" to "13".
std::optional<std::string_view> SignInReplyPrompt(std::string_view code);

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

bool IsTradeKind(std::string_view kind);

// `own` is the sender's nickname; `partner` is field 2 of the last trade message received.
std::string TradeRequest(std::string_view own, std::string_view target);
std::string TradeAccept(std::string_view partner, std::string_view own);
std::string TradeRefuse(std::string_view partner, std::string_view own);
std::string TradeAddItem(std::string_view own, std::string_view partner, int itemId);
std::string TradeTakeBack(std::string_view own, std::string_view partner);
std::string TradeLock(std::string_view own, std::string_view partner);
std::string TradeUnlock(std::string_view own, std::string_view partner);
std::string TradeConfirm(std::string_view own, std::string_view partner);
std::string TradeCancel(std::string_view own, std::string_view partner);

// Joins fields with line feeds, no line feed after the last.
std::string JoinFields(std::initializer_list<std::string_view> fields);

}  // namespace q::protocol
