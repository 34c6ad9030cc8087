// The message catalogue: bodies as built, and the sign-in reply prompts.
#include "net/protocol.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "net/message.hpp"

namespace q::protocol {
namespace {

TEST(Protocol, BuildsEveryBodyOfTheCatalogue) {
  struct Case {
    const char* name;
    std::string built;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"register", RegisterRequest("account1", "secret12"), "0\n0\naccount1\nsecret12"},
      {"login", LoginRequest("account1", "secret12"), "0\n1\naccount1\nsecret12"},
      {"nickname", NicknameRequest("account1", "secret12", "小龙女"),
       "0\n2\naccount1\nsecret12\n小龙女"},
      {"typed text is sent as typed", LoginRequest("a b<c>", "p\rq"), "0\n1\na b<c>\np\rq"},
      {"trade request: own, target", TradeRequest("A1", "B2"), "1\n0\nA1\nB2"},
      {"accept: requester, own", TradeAccept("B2", "A1"), "1\n1\nB2\nA1"},
      {"refuse: requester, own", TradeRefuse("B2", "A1"), "1\n2\nB2\nA1"},
      {"put an item in: own, partner, id", TradeAddItem("A1", "B2", 17), "1\n3\nA1\nB2\n17"},
      {"item id 0", TradeAddItem("A1", "B2", 0), "1\n3\nA1\nB2\n0"},
      {"take back", TradeTakeBack("A1", "B2"), "1\n4\nA1\nB2"},
      {"lock", TradeLock("A1", "B2"), "1\n5\nA1\nB2"},
      {"unlock", TradeUnlock("A1", "B2"), "1\n6\nA1\nB2"},
      {"confirm", TradeConfirm("A1", "B2"), "1\n7\nA1\nB2"},
      {"cancel", TradeCancel("甲", "乙"), "1\n8\n甲\n乙"},
      {"empty fields keep their separators", TradeLock("", ""), "1\n5\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.body);
  }
}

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
      {"14", std::nullopt},
      {"01", std::nullopt},  // kinds are whole strings
      {"", std::nullopt},
      {"5 ", std::nullopt},
  };
  for (const auto& [code, prompt] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SignInReplyPrompt(code), prompt);
  }
}

TEST(Protocol, TradeKinds) {
  for (const char* k : {"0", "1", "2", "3", "4", "5", "6", "7", "8"}) EXPECT_TRUE(IsTradeKind(k));
  for (const char* k : {"9", "00", "", "a", "-1", "10"}) EXPECT_FALSE(IsTradeKind(k)) << k;
}

}  // namespace
}  // namespace q::protocol
