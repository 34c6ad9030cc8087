// The client's side of the catalogue: bodies cut by the receive buffer, and the sign-in reply
// prompts.
#include "net/protocol.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "net/message.hpp"

namespace q::protocol {
namespace {

TEST(Protocol, BuiltBodiesArriveFieldForField) {
  // What one client builds, the other cuts into the same fields (no line feed at the end).
  const std::string body = NicknameRequest("account1", "secret12", "郭靖");
  Message m;
  const auto packet = ConcatMessageToReply(body);
  std::memcpy(m.buffer.data(), packet.data(), packet.size());
  m.AddIndex(static_cast<std::int32_t>(packet.size()));
  auto& fields = m.AnalyzeMessage();
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(*fields, (std::vector<std::string>{"0", "2", "account1", "secret12", "郭靖"}));
}

TEST(Protocol, SignInReplyPrompts) {
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
      {"0", "账号密码长度不合格"},
      {"1", "此账号已存在"},
      {"2", "账号注册成功"},
      {"3", "账号注册失败"},
      {"4", "未知错误，联系Orvasek"},
      {"5", "登录成功"},
      {"6", "账号或密码不正确"},
      {"7", "未知错误，联系Orvasek"},
      {"8", "昵称长度不合格"},
      {"9", "昵称已被使用"},
      {"10", "设置昵称成功"},
      {"11", "设置昵称失败"},
      {"12", "登录已过期"},
      {"13", "未知错误，联系Orvasek"},
      {"14", "昵称含有不可用的字符"},
      {"15", std::nullopt},
      {"01", std::nullopt},  // kinds are whole strings
      {"", std::nullopt},
      {"5 ", std::nullopt},
  };
  for (const auto& [code, prompt] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SignInReplyPrompt(code), prompt);
  }
}

}  // namespace
}  // namespace q::protocol
