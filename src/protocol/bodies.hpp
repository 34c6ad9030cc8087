#pragma once
// The bodies of the game-server messages as each side builds them (names in catalogue.hpp).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/catalogue.hpp"

namespace q::protocol {

// ---------- category "0" ----------

// Client to server. Typed texts are sent as typed.
std::string RegisterRequest(std::string_view account, std::string_view password);
std::string LoginRequest(std::string_view account, std::string_view password);
std::string NicknameRequest(std::string_view account, std::string_view password,
                            std::string_view nickname);
std::string ResumeRequest(std::string_view account, std::string_view token);

// Server to client: a result code alone, or with the nickname field that "5" and "10" always
// carry, even when it is empty.
std::string SignInReply(std::string_view code);
std::string SignInReply(std::string_view code, std::string_view nickname);

// ---------- category "1" ----------

// The kinds a client sends, "0" to "8".
bool IsTradeKind(std::string_view kind);

// The item id of a "3": decimal digits without sign or leading zeros; nothing for any other
// text or a number too large for an int.
std::optional<int> ReadItemId(std::string_view text);

// Client to server. `own` is the sender's nickname; `partner` is field 2 of the last trade
// message received.
std::string TradeRequest(std::string_view own, std::string_view target);
std::string TradeAccept(std::string_view partner, std::string_view own);
std::string TradeRefuse(std::string_view partner, std::string_view own);
std::string TradeAddItem(std::string_view own, std::string_view partner, int itemId);
std::string TradeTakeBack(std::string_view own, std::string_view partner);
std::string TradeLock(std::string_view own, std::string_view partner);
std::string TradeUnlock(std::string_view own, std::string_view partner);
std::string TradeConfirm(std::string_view own, std::string_view partner);
std::string TradeCancel(std::string_view own, std::string_view partner);

// Server to client: the trade between `partner` and `addressee` is done.
std::string TradeDone(std::string_view partner, std::string_view addressee);
// ---------- category "2" ----------

std::string ChatTokenRequest();
std::string ChatTokenReply(std::string_view chatUser, std::string_view token);

// ---------- category "3" ----------

std::string ResumeTokenRequest();
std::string ResumeTokenReply(std::string_view token);
// Server to client. The texts are one line each: the server turns line breaks into spaces.
std::string KickedNotice(std::string_view reason);
std::string OperatorMessage(std::string_view text);

// ---------- category "4" ----------
// (Record parts: protocol/record_parts.hpp.)

// Item ids joined by ",", "" for none; read back only when every id is plain decimal.
std::string ItemIdList(const std::vector<int>& ids);
std::optional<std::vector<int>> ReadItemIdList(std::string_view text);
// A trade id: plain decimal like an item id, up to 64 bits.
std::optional<long long> ReadTradeId(std::string_view text);

// Client to server.
std::string CharacterCopyAsk();
std::string CharacterCommitDone(long long tradeId);
std::string CharacterCommitsAsk();

// Server to client.
std::string CharacterAnswer(std::string_view code);
std::string CharacterNoCopy();
// `kind` is kCharacterCommit or kCharacterCommitOwed.
std::string CharacterCommit(std::string_view kind, long long tradeId, std::string_view partner,
                            const std::vector<int>& given, const std::vector<int>& received);
std::string CharacterOfferDropped(int itemId);

}  // namespace q::protocol
