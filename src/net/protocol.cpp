/*
 * Looks up the text to show for a sign-in result code in a fixed table.
 */
#include "net/protocol.hpp"

#include <array>
#include <utility>

namespace q::protocol {

std::optional<std::string_view> SignInReplyPrompt(std::string_view code) {
  // The size must match the number of rows: a larger one would leave blank entries at the end, a
  // smaller one does not compile.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kPrompts{{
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
      {kNicknameBadCharacters, "昵称含有不可用的字符"},
  }};
  for (auto& [c, prompt] : kPrompts)
    if (c == code) return prompt;
  // Left empty instead of kUnknownErrorPrompt, so the caller can tell an unlisted code from a
  // listed unknown error.
  return std::nullopt;
}

}  // namespace q::protocol
