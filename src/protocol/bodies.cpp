/*
 * Builds message bodies by putting the category and kind in front of the caller's texts and
 * joining them with line feeds, and reads back the numbers and id lists such bodies carry. The
 * functions keep no state, so they can be called in any order. Texts are joined as given: a line
 * feed inside one reads as a further field on the other side. The number readers accept one
 * spelling per value, the one std::to_string writes for it, and give nothing for any other text.
 */
#include "protocol/bodies.hpp"

#include <charconv>

#include "protocol/fields.hpp"

namespace q::protocol {

std::string RegisterRequest(std::string_view account, std::string_view password) {
  return JoinFields({kSignInCategory, kRegisterKind, account, password});
}
std::string LoginRequest(std::string_view account, std::string_view password) {
  return JoinFields({kSignInCategory, kLoginKind, account, password});
}
std::string NicknameRequest(std::string_view account, std::string_view password,
                            std::string_view nickname) {
  return JoinFields({kSignInCategory, kNicknameKind, account, password, nickname});
}

std::string ResumeRequest(std::string_view account, std::string_view token) {
  return JoinFields({kSignInCategory, kResumeKind, account, token});
}

std::string SignInReply(std::string_view code) {
  return JoinFields({kSignInCategory, code});
}
// An empty nickname still adds its separator: code "5" gives "0\n5\n", which splits into three
// fields, while the overload above gives two.
std::string SignInReply(std::string_view code, std::string_view nickname) {
  return JoinFields({kSignInCategory, code, nickname});
}

// The length test has to stay: texts compare character by character, so "10" would also fall
// between "0" and "8". The commit kind "9" lies outside the range because clients don't send it.
bool IsTradeKind(std::string_view kind) {
  // The kinds are single digits, so their order is the order of their texts.
  return kind.size() == 1 && kind >= kTradeRequest && kind <= kTradeCancel;
}

// "0" and "17" are read; "", "017" and "+17" are refused.
std::optional<int> ReadItemId(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  // std::from_chars takes a leading minus for a signed type, so without this loop "-5" would be
  // read as an id.
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Digits alone can still be too large: with a 32-bit int, "2147483648" sets the error and gives
  // nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

std::string TradeRequest(std::string_view own, std::string_view target) {
  return JoinFields({kTradeCategory, kTradeRequest, own, target});
}
// Accept and refuse put the partner before the sender, the reverse of the other trade messages.
// Both arguments have the same type, so a swapped call still compiles.
std::string TradeAccept(std::string_view partner, std::string_view own) {
  return JoinFields({kTradeCategory, kTradeAccept, partner, own});
}
std::string TradeRefuse(std::string_view partner, std::string_view own) {
  return JoinFields({kTradeCategory, kTradeRefuse, partner, own});
}
std::string TradeAddItem(std::string_view own, std::string_view partner, int itemId) {
  // JoinFields takes views, so the digits need a string that outlives the call.
  const std::string id = std::to_string(itemId);
  return JoinFields({kTradeCategory, kTradeAddItem, own, partner, id});
}
std::string TradeTakeBack(std::string_view own, std::string_view partner) {
  return JoinFields({kTradeCategory, kTradeTakeBack, own, partner});
}
std::string TradeLock(std::string_view own, std::string_view partner) {
  return JoinFields({kTradeCategory, kTradeLock, own, partner});
}
std::string TradeUnlock(std::string_view own, std::string_view partner) {
  return JoinFields({kTradeCategory, kTradeUnlock, own, partner});
}
std::string TradeConfirm(std::string_view own, std::string_view partner) {
  return JoinFields({kTradeCategory, kTradeConfirm, own, partner});
}
std::string TradeCancel(std::string_view own, std::string_view partner) {
  return JoinFields({kTradeCategory, kTradeCancel, own, partner});
}

// Each player gets a mirrored body: in a trade between Ann and Bob, Ann's is "1\n9\nBob\nAnn".
std::string TradeDone(std::string_view partner, std::string_view addressee) {
  return JoinFields({kTradeCategory, kTradeCommit, partner, addressee});
}

std::string ChatTokenRequest() {
  return JoinFields({kChatCategory, kChatTokenKind});
}
std::string ChatTokenReply(std::string_view chatUser, std::string_view token) {
  return JoinFields({kChatCategory, kChatTokenKind, chatUser, token});
}

std::string ResumeTokenRequest() {
  return JoinFields({kSessionCategory, kResumeTokenKind});
}
std::string ResumeTokenReply(std::string_view token) {
  return JoinFields({kSessionCategory, kResumeTokenKind, token});
}
std::string KickedNotice(std::string_view reason) {
  return JoinFields({kSessionCategory, kKickedKind, reason});
}
std::string OperatorMessage(std::string_view text) {
  return JoinFields({kSessionCategory, kOperatorMessageKind, text});
}

// Order and duplicates are kept: 3, 17, 3 gives "3,17,3". A negative id would be written too, but
// ReadItemIdList refuses it.
std::string ItemIdList(const std::vector<int>& ids) {
  std::string text;
  for (const int id : ids) {
    if (!text.empty()) text += ',';
    text += std::to_string(id);
  }
  return text;
}

std::optional<std::vector<int>> ReadItemIdList(std::string_view text) {
  std::vector<int> ids;
  // An empty text is a valid list of no ids, not a failure; ReadItemId would refuse it.
  if (text.empty()) return ids;
  for (;;) {
    const std::size_t comma = text.find(',');
    // Without a comma the count is npos, so substr takes all that is left.
    const auto id = ReadItemId(text.substr(0, comma));
    if (!id) return std::nullopt;
    ids.push_back(*id);
    if (comma == std::string_view::npos) return ids;
    // After a trailing comma the rest is empty and the next round refuses it, so "4," fails as a
    // whole, as does "4,,5".
    text.remove_prefix(comma + 1);
  }
}

// The rules of ReadItemId with a wider range: "9223372036854775807" is the largest id read.
std::optional<long long> ReadTradeId(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  long long id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

std::string CharacterCopyAsk() {
  return JoinFields({kCharacterCategory, kCharacterCopyAsk});
}
std::string CharacterCommitDone(long long tradeId) {
  return JoinFields({kCharacterCategory, kCharacterCommitDone, std::to_string(tradeId)});
}
std::string CharacterCommitsAsk() {
  return JoinFields({kCharacterCategory, kCharacterCommitsAsk});
}

std::string CharacterAnswer(std::string_view code) {
  return JoinFields({kCharacterCategory, kCharacterAnswer, code});
}
std::string CharacterNoCopy() {
  return JoinFields({kCharacterCategory, kCharacterNoCopy});
}
// Both kinds share this layout. An empty list keeps its field: trade 12 with Ann, giving 3 twice
// for nothing, is "4\n3\n12\nAnn\n3,3\n" for kCharacterCommit.
std::string CharacterCommit(std::string_view kind, long long tradeId, std::string_view partner,
                            const std::vector<int>& given, const std::vector<int>& received) {
  return JoinFields({kCharacterCategory, kind, std::to_string(tradeId), partner, ItemIdList(given),
                     ItemIdList(received)});
}
std::string CharacterOfferDropped(int itemId) {
  return JoinFields({kCharacterCategory, kCharacterOfferDropped, std::to_string(itemId)});
}

}  // namespace q::protocol
