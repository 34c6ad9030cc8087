// The chat client's pieces that need no server.
#include <gtest/gtest.h>

#include "chat/chat_address.hpp"
#include "chat/chat_service.hpp"
#include "chat/chat_text.hpp"
#include "chat/log_budget.hpp"
#include "chat/reconnect_backoff.hpp"

namespace q::chat {
namespace {

TEST(ChatText, LineBreaksFlattenWhileControlCharactersAndMalformedUtf8AreDropped) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Each hex escape here is followed by a letter that is not a hex digit (y, z or q), because a
  // following a to f would be read as part of the escape. The NUL case gives its length, 3, since
  // the bare literal would end at the NUL. In the malformed rows the q must survive: a sequence
  // cut short loses its own bytes, not the next character.
  const Case cases[] = {
      {"江湖我来了", "江湖我来了"},
      {"a\nb\rc\td", "a b c d"},
      {"第一行\n[系]假的", "第一行 [系]假的"},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z", "x y z"},  // U+2028, U+2029
      {std::string("a\0b", 3), "ab"},
      {"x\x1f\x7fy", "xy"},
      {"\xC2\x85z", " z"},                       // U+0085, next line
      {"\xC2\x86z", "z"},                        // U+0086, another C1 control
      {"\xC2\xA0z", "\xC2\xA0z"},                // U+00A0 stays
      {"\xEF\xBF\xBEq", "q"},                    // U+FFFE
      {"\xE7\x94q", "q"},                        // cut short
      {"\xC0\xAFq", "q"},                        // overlong
      {"\xED\xA0\x80q", "q"},                    // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // outside the BMP stays
      {"<b>&amp;</b>", "<b>&amp;</b>"},          // mark-up is the window's business
  };
  // PrintToString escapes the unprintable bytes, so a failure names its case legibly.
  for (const auto& c : cases) EXPECT_EQ(CleanChatText(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(ReconnectBackoff, DoublesUpToItsMostSpreadEitherWayAndStartsOverAfterASuccess) {
  using std::chrono::milliseconds;
  // The first wait and the longest wait, before the spread is applied.
  ReconnectBackoff backoff(milliseconds(1000), milliseconds(30000));
  // 16000 doubled would be 32000, so the sixth wait stops at 30000 and the seventh stays there.
  const long middle[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
  // 0.5 is the middle of the random range and leaves the wait unspread.
  for (long expected : middle) EXPECT_EQ(backoff.Next(0.5).count(), expected);
  backoff.Reset();
  // The lowest draw takes a fifth off: 1000 * 0.8.
  EXPECT_EQ(backoff.Next(0.0).count(), 800);
  // The highest draw adds a fifth to the second wait: 2000 * 1.2. The spread 800 did not become
  // the base of the doubling.
  EXPECT_EQ(backoff.Next(1.0).count(), 2400);
}

TEST(LogBudget, ACrowdGetsItsBurstThenTheRateAndTheRestIsCounted) {
  // A burst of 3 lines, then 2 more a second.
  LogBudget budget(3, 2);
  const auto t0 = LogBudget::Clock::time_point{} + std::chrono::hours(1);
  // Starts at a value no call should yield, so the 0 below must have been written by Take.
  std::size_t held = 99;
  int written = 0;
  for (int i = 0; i < 10; ++i) written += budget.Take(t0, held) ? 1 : 0;
  EXPECT_EQ(written, 3);
  EXPECT_EQ(held, 0u);
  // 0.4 s at 2 a second earns 0.8 of a line, not enough for one.
  EXPECT_FALSE(budget.Take(t0 + std::chrono::milliseconds(400), held));
  // By 0.6 s 1.2 lines are earned. The count is the 7 refused in the loop plus the one at 0.4 s.
  ASSERT_TRUE(budget.Take(t0 + std::chrono::milliseconds(600), held));
  EXPECT_EQ(held, 8u) << "the lines refused since the last one written";
  ASSERT_TRUE(budget.Take(t0 + std::chrono::seconds(60), held));
  EXPECT_EQ(held, 0u);
}

TEST(ChatAddress, NumericAddressesOnlyAndTheEnvironmentWins) {
  EXPECT_EQ(ParseChatAddress("127.0.0.1:5222"), (ChatAddress{"127.0.0.1", 5222}));
  EXPECT_EQ(ParseChatAddress("[::1]:7702"), (ChatAddress{"::1", 7702}));
  // In order: a host name, no port, an empty port, port 0, a port above 65535, IPv6 without
  // brackets, IPv4 inside them, and trailing text after the port.
  for (const char* bad : {"localhost:5222", "127.0.0.1", "127.0.0.1:", "127.0.0.1:0",
                          "127.0.0.1:65536", "::1:7702", "[127.0.0.1]:1", "1.2.3.4:5x"}) {
    EXPECT_EQ(ParseChatAddress(bad), std::nullopt) << bad;
  }
  EXPECT_TRUE(IsLoopback("127.8.9.10"));
  EXPECT_TRUE(IsLoopback("::1"));
  EXPECT_FALSE(IsLoopback("10.0.0.1"));
  EXPECT_FALSE(IsLoopback("128.0.0.1"));

  const ChatAddress content{"127.0.0.1", 7702};
  // Starts true to show that the call clears the flag when no override is given.
  bool ignored = true;
  EXPECT_EQ(ResolveChatAddress(content, nullptr, &ignored), content);
  EXPECT_FALSE(ignored);
  EXPECT_EQ(ResolveChatAddress(content, "10.1.2.3:5222", &ignored),
            (ChatAddress{"10.1.2.3", 5222}));
  EXPECT_FALSE(ignored);
  // An override that does not parse falls back to the content's address and raises the flag.
  EXPECT_EQ(ResolveChatAddress(content, "chat.example:5222", &ignored), content);
  EXPECT_TRUE(ignored);
}

// Keeps the failure reasons and counts the other callbacks together, so one check on the total
// shows that nothing else fired. Diagnostics are left out of the count.
struct FailureListener : Listener {
  std::vector<std::string> failures;
  int other = 0;
  void OnConnected() override { ++other; }
  void OnConnectFailed(const std::string& reason) override { failures.push_back(reason); }
  void OnDisconnected(const std::string&) override { ++other; }
  void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) override { ++other; }
  void OnMessages(const std::string&, const std::vector<Message>&) override { ++other; }
  void OnPrivateMessage(const std::string&, const std::string&, const std::string&) override {
    ++other;
  }
  void OnPrivateData(const std::string&, const std::string&,
                     const std::vector<std::uint8_t>&) override {
    ++other;
  }
  void OnError(const Error&) override { ++other; }
  void OnDiagnostic(Level, const std::string&) override {}
};

TEST(ChatService, AConnectThatCannotStartFailsInTheNextServiceCall) {
  FailureListener listener;
  ChatService service(listener);
  service.Connect({"localhost", 5222, "u1", "token", "甲"});  // a name would block on a lookup
  EXPECT_TRUE(listener.failures.empty()) << "callbacks wait for Service()";
  service.Service();
  ASSERT_EQ(listener.failures.size(), 1u);
  EXPECT_EQ(service.state(), ChatService::State::Failed);

  // The address is fine this time and the token is empty. It also shows that a failed service
  // accepts another Connect.
  service.Connect({"127.0.0.1", 5222, "u1", "", "甲"});
  service.Service();
  EXPECT_EQ(listener.failures.size(), 2u);
  // Without a connection both calls report refusal through their return values, false and an empty
  // result, and not through OnError, as the last check shows.
  EXPECT_FALSE(service.Subscribe({"世"}, 5));
  EXPECT_TRUE(service.Publish("世", "hi").empty());
  EXPECT_EQ(listener.other, 0);
}

}  // namespace
}  // namespace q::chat
