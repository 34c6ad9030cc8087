#include "protocol/bodies.hpp"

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

std::string SignInReply(std::string_view code) {
  return JoinFields({kSignInCategory, code});
}
std::string SignInReply(std::string_view code, std::string_view nickname) {
  return JoinFields({kSignInCategory, code, nickname});
}

bool IsTradeKind(std::string_view kind) {
  // The kinds are single digits, so their order is the order of their texts.
  return kind.size() == 1 && kind >= kTradeRequest && kind <= kTradeCancel;
}

std::string TradeRequest(std::string_view own, std::string_view target) {
  return JoinFields({kTradeCategory, kTradeRequest, own, target});
}
std::string TradeAccept(std::string_view partner, std::string_view own) {
  return JoinFields({kTradeCategory, kTradeAccept, partner, own});
}
std::string TradeRefuse(std::string_view partner, std::string_view own) {
  return JoinFields({kTradeCategory, kTradeRefuse, partner, own});
}
std::string TradeAddItem(std::string_view own, std::string_view partner, int itemId) {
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

std::string ChatTokenRequest() {
  return JoinFields({kChatCategory, kChatTokenKind});
}
std::string ChatTokenReply(std::string_view chatUser, std::string_view token) {
  return JoinFields({kChatCategory, kChatTokenKind, chatUser, token});
}

}  // namespace q::protocol
