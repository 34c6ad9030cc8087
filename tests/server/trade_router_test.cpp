#include <gtest/gtest.h>

#include <string>

#include "protocol/fields.hpp"
#include "trade_router.hpp"

namespace quendrith::server {
namespace {

struct RouteCase {
  const char* sent;       // body as the client sent it
  const char* addressee;  // who receives it
  const char* delivered;  // body the addressee receives
};

// The sender is 甲 on every row; 乙 is the other player.
TEST(ServerTradeRouter, RoutesEveryKindWithTheSenderInFieldTwo) {
  const RouteCase cases[] = {
      {"1\n0\n甲\n乙", "乙", "1\n0\n甲\n乙"},      // request: addressee in field 3
      {"1\n1\n乙\n甲", "乙", "1\n1\n甲\n乙"},      // accept: requester in field 2
      {"1\n2\n乙\n甲", "乙", "1\n2\n甲\n乙"},      // refuse
      {"1\n3\n甲\n乙\n17", "乙", "1\n3\n甲\n17"},  // item id moves to field 3
      {"1\n4\n甲\n乙", "乙", "1\n4\n甲\n乙"},      // kinds 4 to 8 arrive as sent
      {"1\n5\n甲\n乙", "乙", "1\n5\n甲\n乙"},
      {"1\n6\n甲\n乙", "乙", "1\n6\n甲\n乙"},
      {"1\n7\n甲\n乙", "乙", "1\n7\n甲\n乙"},
      {"1\n8\n甲\n乙", "乙", "1\n8\n甲\n乙"},
      {"1\n3\n甲\n乙\nnot-a-number", "乙", "1\n3\n甲\nnot-a-number"},  // passed on as sent
      {"1\n5\n甲\n乙\nextra", "乙", "1\n5\n甲\n乙"},                   // extra fields are dropped
  };
  for (const auto& c : cases) {
    const auto fields = q::protocol::SplitFields(c.sent);
    const auto delivery = route_trade("甲", fields);
    ASSERT_TRUE(delivery) << c.sent;
    EXPECT_EQ(delivery->addressee, c.addressee) << c.sent;
    EXPECT_EQ(delivery->body, c.delivered) << c.sent;
  }
}

TEST(ServerTradeRouter, SenderComesFromTheConnectionNotTheMessage) {
  // 甲 claims to be 丙 in every field that names the sender.
  const RouteCase cases[] = {
      {"1\n0\n丙\n乙", "乙", "1\n0\n甲\n乙"},
      {"1\n1\n乙\n丙", "乙", "1\n1\n甲\n乙"},
      {"1\n3\n丙\n乙\n5", "乙", "1\n3\n甲\n5"},
      {"1\n8\n丙\n乙", "乙", "1\n8\n甲\n乙"},
  };
  for (const auto& c : cases) {
    const auto delivery = route_trade("甲", q::protocol::SplitFields(c.sent));
    ASSERT_TRUE(delivery) << c.sent;
    EXPECT_EQ(delivery->addressee, c.addressee);
    EXPECT_EQ(delivery->body, c.delivered);
  }
}

TEST(ServerTradeRouter, MalformedMessagesAreNotRouted) {
  for (const char* sent : {"1", "1\n0", "1\n0\n甲", "1\n3\n甲\n乙", "1\n9\n甲\n乙", "1\n01\n甲\n乙",
                           "1\n\n甲\n乙", "1\n-1\n甲\n乙"}) {
    EXPECT_FALSE(route_trade("甲", q::protocol::SplitFields(sent))) << testing::PrintToString(sent);
  }
}

}  // namespace
}  // namespace quendrith::server
