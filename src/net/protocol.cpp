#include "net/protocol.hpp"

#include <array>
#include <utility>

namespace q::protocol {

std::string JoinFields(std::initializer_list<std::string_view> fields) {
  std::size_t size = fields.size();
  for (auto f : fields) size += f.size();
  std::string body;
  body.reserve(size);
  bool first = true;
  for (auto f : fields) {
    if (!first) body += '\n';
    first = false;
    body += f;
  }
  return body;
}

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

std::optional<std::string_view> SignInReplyPrompt(std::string_view code) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kPrompts{{
      {kRegisterBadLength, "账号密码长度不合格"},
      {kAccountExists, "此账号已存在"},
      {kRegistered, "账号注册成功"},
      {kRegisterFailed, "账号注册失败"},
      {kRegisterUnknownError, kUnknownErrorPrompt},
      {kLoggedIn, "登录成功"},
      {kLoginWrong, "账号或密码不正确"},
      {kLoginUnknownError, kUnknownErrorPrompt},
      {kNicknameBadLength, "昵称长度不合格"},
      {kNicknameTaken, "昵称已被使用"},
      {kNicknameSet, "设置昵称成功"},
      {kNicknameFailed, "设置昵称失败"},
      {kLoginExpired, "登录已过期"},
      {kNicknameUnknownError, kUnknownErrorPrompt},
  }};
  for (auto& [c, prompt] : kPrompts)
    if (c == code) return prompt;
  return std::nullopt;
}

bool IsTradeKind(std::string_view kind) {
  return kind.size() == 1 && kind[0] >= '0' && kind[0] <= '8';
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

}  // namespace q::protocol
