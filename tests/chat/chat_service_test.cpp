// The chat client against a real chat server with the game's login and room modules.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat_fixture.hpp"
#include "raw_xmpp.hpp"

namespace quendrith::testkit {
namespace {

using q::chat::ErrorKind;
using q::chat::Message;

// In the order of GameChannels, which is also the order of the results that come back for a
// Subscribe.
std::vector<std::string> SixNames() {
  std::vector<std::string> names;
  for (const auto& c : q::chat::GameChannels()) names.push_back(c.name);
  return names;
}

// Drops the channel, so that whole lists can be compared with expected messages.
std::vector<Message> MessagesOf(const std::vector<Received>& received) {
  std::vector<Message> out;
  for (const auto& r : received) out.push_back(r.message);
  return out;
}

TEST_F(ChatTest, PublishReachesEveryOccupantUnderTheSendersNickname) {
  StartServer();
  ChatClient& a = InRooms("u1", "风清扬");
  ChatClient& b = InRooms("u2", "令狐冲");
  // One callback answers for all six rooms, with the names in the order they were asked for.
  ASSERT_EQ(a.recorder.subscribedNames, std::vector<std::vector<std::string>>{SixNames()});
  EXPECT_EQ(a.recorder.subscribedResults,
            std::vector<std::vector<bool>>{std::vector<bool>(6, true)});
  for (const auto& name : SixNames()) EXPECT_TRUE(a.service.Joined(name)) << name;

  // Player text travels verbatim; rendering it safely is the window's business.
  const std::string text = "江湖我来了 <size=200>";
  // Publish returns the message's id, and an empty string when nothing was sent.
  EXPECT_FALSE(a.service.Publish("世", text).empty());
  // Waits for both clients, since either may get its copy first.
  ASSERT_TRUE(
      PumpUntil([&] { return !b.recorder.messages().empty() && !a.recorder.messages().empty(); }));
  EXPECT_EQ(MessagesOf(b.recorder.messagesIn("世")),
            (std::vector<Message>{{"风清扬", text, false}}));
  EXPECT_EQ(MessagesOf(a.recorder.messagesIn("世")),
            (std::vector<Message>{{"风清扬", text, false}}))
      << "the room echoes the sender's own message";

  EXPECT_FALSE(b.service.Publish("队", "收到").empty());
  ASSERT_TRUE(PumpUntil([&] { return a.recorder.messagesIn("队").size() == 1; }));
  EXPECT_EQ(a.recorder.messagesIn("队")[0].message, (Message{"令狐冲", "收到", false}));
  // Still one: the team message did not show up in the world channel.
  EXPECT_EQ(a.recorder.messagesIn("世").size(), 1u);
  EXPECT_TRUE(a.recorder.errors.empty());
}

TEST_F(ChatTest, ALateJoinerGetsTheLastMessagesOfEachRoomBeforeSubscribed) {
  StartServer();
  ChatClient& a = InRooms("u1", "甲");
  // Four messages against the late joiner's history of three, so 一 has to be missing from what it
  // gets.
  for (const char* text : {"一", "二", "三", "四"})
    ASSERT_FALSE(a.service.Publish("世", text).empty());
  ASSERT_FALSE(a.service.Publish("帮", "帮主好").empty());
  // Four world messages and one for 帮, all echoed, so the rooms hold them before the next client
  // joins.
  ASSERT_TRUE(PumpUntil([&] { return a.recorder.messages().size() == 5; }));

  ChatClient& late = InRooms("u2", "乙", 3);
  ASSERT_EQ(late.recorder.subscribedResults,
            std::vector<std::vector<bool>>{std::vector<bool>(6, true)});
  EXPECT_EQ(MessagesOf(late.recorder.messagesIn("世")),
            (std::vector<Message>{{"甲", "二", true}, {"甲", "三", true}, {"甲", "四", true}}));
  EXPECT_EQ(MessagesOf(late.recorder.messagesIn("帮")),
            (std::vector<Message>{{"甲", "帮主好", true}}));
  // Each room's history is one batch, and all of it is in before the subscribed callback.
  EXPECT_EQ(late.recorder.order,
            (std::vector<std::string>{"messages:世", "messages:帮", "subscribed"}));

  // Asking for no history gives no messages, although the rooms have some.
  ChatClient& none = InRooms("u3", "丙", 0);
  EXPECT_TRUE(none.recorder.messages().empty());
}

// The one private message the game sends is the test payload to oneself; the server refuses
// every other.
TEST_F(ChatTest, PrivateMessagesToOthersAreRefusedAndReachNobody) {
  StartServer();
  ChatClient& a = InRooms("u1", "甲");
  ChatClient& b = InRooms("u2", "乙");
  const std::vector<std::uint8_t> bytes(16, 7);
  // A braced list is evaluated left to right, so ids[i] belongs to the i-th message sent and the
  // errors are expected in that order. The last one shows that private text is refused even when
  // sent to oneself; only data may go there.
  const std::string ids[] = {a.service.SendPrivate("密", "乙", "悄悄话"),
                             a.service.SendPrivateData("密", "乙", bytes),
                             a.service.SendPrivate("密", "甲", "自言自语")};
  ASSERT_TRUE(PumpUntil([&] { return a.recorder.errors.size() == 3; }));
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.recorder.errors[i].kind, ErrorKind::MessageRefused);
    EXPECT_EQ(a.recorder.errors[i].id, ids[i]);
    EXPECT_EQ(a.recorder.errors[i].condition, "not-allowed");
  }
  // Time for a message that slipped through to arrive before its absence is checked.
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(b.recorder.privates.empty());
  EXPECT_TRUE(b.recorder.data.empty());
  EXPECT_TRUE(a.recorder.privates.empty());
}

TEST_F(ChatTest, PrivateBytesToOneselfArriveWhole) {
  StartServer();
  ChatClient& a = InRooms("u1", "甲");
  const std::vector<std::uint8_t> zeros(2048, 0);
  std::vector<std::uint8_t> most(q::chat::ChatService::kMaxPrivateData);
  // Multiplying by 7 and keeping the low byte steps through all 256 values before repeating, 37
  // giving 259 and so 3. A lost, swapped or shifted piece therefore shows, which it would not in
  // the zeros.
  for (std::size_t i = 0; i < most.size(); ++i) most[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_FALSE(a.service.SendPrivateData("密", "甲", zeros).empty());
  EXPECT_FALSE(a.service.SendPrivateData("世", "甲", most).empty());
  // One byte over the limit, and then no bytes at all: both are turned down by the client itself
  // with an empty id, so only two payloads arrive below.
  most.push_back(1);
  EXPECT_TRUE(a.service.SendPrivateData("世", "甲", most).empty()) << "over the limit";
  EXPECT_TRUE(a.service.SendPrivateData("世", "甲", {}).empty());
  ASSERT_TRUE(PumpUntil([&] { return a.recorder.data.size() == 2; }));
  EXPECT_EQ(a.recorder.data[0].channel, "密");
  EXPECT_EQ(a.recorder.data[0].sender, "甲");
  EXPECT_EQ(a.recorder.data[0].bytes, zeros);
  EXPECT_EQ(a.recorder.data[1].channel, "世");
  // Back to the bytes that were really sent.
  most.pop_back();
  EXPECT_EQ(a.recorder.data[1].bytes, most);
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(a.recorder.privates.empty());
  EXPECT_TRUE(a.recorder.messages().empty()) << "bytes never reach a room";
  EXPECT_TRUE(a.recorder.errors.empty());
}

TEST_F(ChatTest, OccupantsComingAndGoingAreTheRoomsNews) {
  StartServer({"--presences", "1"});
  ChatClient& a = InRooms("u1", "甲");
  ChatClient& b = NewClient();
  b.service.Connect(LoginFor("u2", "乙"));
  ASSERT_TRUE(PumpUntil([&] { return b.recorder.connected == 1; }));
  // One room only, so this client's news is a single line.
  b.service.Subscribe({"世"}, 0);
  ASSERT_TRUE(PumpUntil([&] { return !b.recorder.subscribedNames.empty(); }));
  EXPECT_EQ(b.recorder.news, std::vector<std::string>{"joined 世: 乙 甲"});
  // The emptiness test comes first because back() on an empty vector is undefined. Only the last
  // line is compared, so earlier news does not matter.
  ASSERT_TRUE(
      PumpUntil([&] { return !a.recorder.news.empty() && a.recorder.news.back() == "in 世 乙"; }));
  b.service.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.recorder.news.back() == "out 世 乙"; }));
}

TEST_F(ChatTest, LoginsWithoutAValidTokenForTheirUserAreRefused) {
  StartServer();
  server::ChatSecret other = secret();
  // One flipped bit makes a different secret of the same form, so the signature is the only thing
  // wrong with that token.
  other[3] ^= 0x40;
  // Seconds since the epoch, moved by the argument: 300 is five minutes ahead, -1 has just passed.
  const auto expiry = [](int seconds) {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           seconds;
  };
  struct Case {
    const char* what;
    std::string user;
    std::string token;
  };
  const Case cases[] = {
      {"forged: signed with another secret", "u1",
       server::make_chat_token(other, {"u1", "甲", expiry(300)})},
      {"expired", "u2", server::make_chat_token(secret(), {"u2", "乙", expiry(-1)})},
      {"another user's token", "u3", Token("u4", "丙")},
      {"not a token", "u5", "password"},
  };
  // All four log in side by side and share one wait. The pointers stay valid because clients_
  // holds each client by unique_ptr.
  std::vector<ChatClient*> tried;
  for (const auto& c : cases) {
    ChatClient& client = NewClient();
    client.service.Connect({"127.0.0.1", server_->port(), c.user, c.token, "甲"});
    tried.push_back(&client);
  }
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(tried.begin(), tried.end(),
                       [](ChatClient* c) { return !c->recorder.connectFailures.empty(); });
  }));
  for (std::size_t i = 0; i < tried.size(); ++i) {
    EXPECT_EQ(tried[i]->recorder.connected, 0) << cases[i].what;
    EXPECT_EQ(tried[i]->service.state(), q::chat::ChatService::State::Failed) << cases[i].what;
    // Without a connection Subscribe returns false and asks nothing.
    EXPECT_FALSE(tried[i]->service.Subscribe(SixNames(), 5));
  }
  // A good token still works, and the valid one just tested was not spoilt for its user.
  Connected("u4", "丙");
}

TEST_F(ChatTest, RoomsAdmitOnlyTheTokensNicknameAndOnlyTheSixExist) {
  StartServer();
  ChatClient& impostor = NewClient();
  q::chat::Login login = LoginFor("u1", "甲");
  login.nickname = "乙";  // the token says 甲
  impostor.service.Connect(login);
  // The login itself succeeds, because the token is valid for u1; the nickname is held against it
  // only when a room is entered.
  ASSERT_TRUE(PumpUntil([&] { return impostor.recorder.connected == 1; }));
  ASSERT_TRUE(impostor.service.Subscribe(SixNames(), 5));
  ASSERT_TRUE(PumpUntil([&] { return !impostor.recorder.subscribedResults.empty(); }));
  EXPECT_EQ(impostor.recorder.subscribedResults[0], std::vector<bool>(6, false));
  // One refusal for each room asked for.
  ASSERT_EQ(impostor.recorder.errors.size(), 6u);
  EXPECT_EQ(impostor.recorder.errors[0].kind, ErrorKind::JoinRefused);
  EXPECT_EQ(impostor.recorder.errors[0].condition, "not-allowed");
  // No room was joined, so there is nowhere to publish and no id is returned.
  EXPECT_TRUE(impostor.service.Publish("世", "我是乙").empty());

  q::chat::Settings seven;
  // The client now knows a seventh channel whose room the server does not have, so the request
  // goes out and the server has to refuse it.
  seven.channels.push_back({"外", "outside"});
  ChatClient& explorer = NewClient(seven);
  explorer.service.Connect(LoginFor("u2", "丙"));
  ASSERT_TRUE(PumpUntil([&] { return explorer.recorder.connected == 1; }));
  auto names = SixNames();
  names.push_back("外");
  names.push_back("无此频道");  // not even a channel of the client: not asked at all
  ASSERT_TRUE(explorer.service.Subscribe(names, 5));
  ASSERT_TRUE(PumpUntil([&] { return !explorer.recorder.subscribedResults.empty(); }));
  EXPECT_EQ(explorer.recorder.subscribedNames[0], names);
  // Results line up with the names: the six real rooms, then 外, refused by the server, and 无此频道,
  // unknown to the client.
  EXPECT_EQ(explorer.recorder.subscribedResults[0],
            (std::vector<bool>{true, true, true, true, true, true, false, false}));
  // Only 外 gives an error, as the other name was never sent.
  ASSERT_EQ(explorer.recorder.errors.size(), 1u);
  EXPECT_EQ(explorer.recorder.errors[0].channel, "外");
  EXPECT_EQ(explorer.recorder.errors[0].condition, "item-not-found");
}

TEST_F(ChatTest, AnOccupantCannotChangeToAnotherNickname) {
  StartServer();
  RawXmpp raw(server_->port(), "u1@chat.quendrith", Token("u1", "甲"));
  // The raw client is not in clients_, so PumpUntil does not service it and the condition has to
  // run it.
  ASSERT_TRUE(PumpUntil([&] {
    raw.run_once();
    return raw.connected();
  }));
  // Waits until at least n presence stanzas have come in all, counting earlier ones.
  const auto answers = [&](std::size_t n) {
    return PumpUntil([&] {
      raw.run_once();
      return raw.presences().size() >= n;
    });
  };
  raw.send(
      "<presence to='world@rooms.chat.quendrith/甲'><x "
      "xmlns='http://jabber.org/protocol/muc'/></presence>");
  ASSERT_TRUE(answers(1));
  // In multi-user chat, status 110 marks a presence as the occupant's own, which confirms the
  // join.
  EXPECT_NE(raw.presences()[0].find("status code=\"110\""), std::string::npos)
      << raw.presences()[0];
  // A presence sent to the same room under another nickname is how XMPP asks for a nickname
  // change.
  raw.send("<presence to='world@rooms.chat.quendrith/乙'/>");
  ASSERT_TRUE(answers(2));
  EXPECT_NE(raw.presences()[1].find("type=\"error\""), std::string::npos) << raw.presences()[1];
  EXPECT_NE(raw.presences()[1].find("not-allowed"), std::string::npos) << raw.presences()[1];
}

TEST_F(ChatTest, AFloodIsCutByTheSendersRateLimit) {
  StartServer({"--burst", "5", "--period", "60"});
  ChatClient& flooder = InRooms("u1", "甲");
  ChatClient& reader = InRooms("u2", "乙");
  std::vector<std::string> ids;
  // Even numbers go to 本 and odd ones to 世, so the limit has to count a sender's messages over all
  // rooms together: 0 to 4 pass and 5 to 11 are refused, seven errors.
  for (int i = 0; i < 12; ++i)
    ids.push_back(flooder.service.Publish(i % 2 ? "世" : "本", std::to_string(i)));
  ASSERT_TRUE(PumpUntil([&] { return flooder.recorder.errors.size() == 7; }));
  // Lets any message that got past the limit reach the reader before its five are counted.
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(reader.recorder.messages().size(), 5u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(flooder.recorder.errors[i].condition, "policy-violation");
    // The first error belongs to message 5 and the last to message 11, each found by the id
    // Publish returned.
    EXPECT_EQ(flooder.recorder.errors[i].id, ids[5 + i]);
  }
  // The limit is the sender's: another player still gets through.
  EXPECT_FALSE(reader.service.Publish("世", "我还能说").empty());
  // Of the five accepted, only 1 and 3 went to 世; the reader's message makes three.
  ASSERT_TRUE(PumpUntil([&] { return flooder.recorder.messagesIn("世").size() == 2 + 1; }));
}

TEST_F(ChatTest, AnOverLongMessageIsRefusedAndControlCharactersNeverLeave) {
  StartServer({"--max-chars", "200"});
  ChatClient& a = InRooms("u1", "甲");
  ChatClient& b = InRooms("u2", "乙");
  std::string longest;
  // Exactly 200 characters of three UTF-8 bytes each. That 600 bytes pass shows that the limit
  // counts characters.
  for (int i = 0; i < 200; ++i) longest += "字";
  ASSERT_FALSE(a.service.Publish("世", longest).empty());
  const std::string tooLong = a.service.Publish("世", longest + "字");
  ASSERT_TRUE(PumpUntil([&] { return !a.recorder.errors.empty(); }));
  EXPECT_EQ(a.recorder.errors[0].id, tooLong);
  EXPECT_EQ(a.recorder.errors[0].condition, "not-acceptable");

  // A control character would make the server drop the whole stream, and a line break would
  // let one message pose as several lines: they go, or flatten to a space.
  EXPECT_FALSE(a.service
                   .Publish("世",
                            "a\x01"
                            "b\nc\x7f")
                   .empty());
  // Nothing is left once the control characters are gone, so nothing is sent and the id is empty.
  EXPECT_TRUE(a.service.Publish("世", "\x02\x03").empty());
  EXPECT_TRUE(a.service.Publish("世", "\n\r").empty()) << "nothing but spaces";
  // The longest message and the cleaned one: \x01 and \x7f vanish and the line break becomes a
  // space, giving "ab c". The literal above is split because b is a hex digit and would otherwise
  // become part of the \x01 escape.
  ASSERT_TRUE(PumpUntil([&] { return b.recorder.messages().size() == 2; }));
  PumpFor(std::chrono::milliseconds(100));
  // Still only the refusal for length; the cleaned message and the empty ones caused none.
  EXPECT_EQ(a.recorder.errors.size(), 1u);
  EXPECT_EQ(MessagesOf(b.recorder.messages()),
            (std::vector<Message>{{"甲", longest, false}, {"甲", "ab c", false}}));
  EXPECT_EQ(a.service.state(), q::chat::ChatService::State::Connected);
}

TEST_F(ChatTest, NoTokenReachesALogWhileInfoLinesAreForwarded) {
  StartServer();
  q::chat::Login login = LoginFor("u1", "甲");
  ChatClient& a = NewClient();
  a.service.Connect(login);
  ASSERT_TRUE(PumpUntil([&] { return a.recorder.connected == 1; }));
  a.service.Subscribe(SixNames(), 5);
  ASSERT_TRUE(PumpUntil([&] { return !a.recorder.subscribedNames.empty(); }));
  a.service.Publish("世", "你好");
  ASSERT_TRUE(PumpUntil([&] { return !a.recorder.messages().empty(); }));
  a.service.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return !a.recorder.disconnects.empty(); }));
  EXPECT_EQ(a.recorder.disconnects[0], "closed by the client");

  // A refused login makes the library speak up at a level that is passed on.
  q::chat::Login refused = LoginFor("u2", "乙");
  // One bit near the token's end is flipped, in the signature after the last dot, so the user and
  // expiry in it stay as issued and only the signature fails.
  refused.token[refused.token.size() - 3] ^= 1;
  ChatClient& b = NewClient();
  b.service.Connect(refused);
  ASSERT_TRUE(PumpUntil([&] { return !b.recorder.connectFailures.empty(); }));
  EXPECT_EQ(b.recorder.connectFailures[0], "login refused");
  EXPECT_FALSE(b.recorder.diagnostics.empty());

  // Stopped before its log is read, so the lines written while closing are searched too.
  server_->stop();
  const std::string serverLog = server_->log();
  for (const auto* used : {&login, &refused}) {
    // Looking for the signature alone also finds a token that was logged whole.
    const std::string signature = used->token.substr(used->token.rfind('.') + 1);
    for (const auto* c : {&a, &b}) {
      for (const auto& line : c->recorder.diagnostics) {
        EXPECT_EQ(line.find(signature), std::string::npos) << line;
        // XMPP sends the login's credentials in an <auth> element, so a diagnostic line showing
        // that element could carry them.
        EXPECT_EQ(line.find("<auth"), std::string::npos) << line;
      }
    }
    EXPECT_EQ(serverLog.find(signature), std::string::npos);
  }
  // The log still has to say who was refused and why.
  EXPECT_NE(serverLog.find("Chat login refused for u2: bad token"), std::string::npos) << serverLog;
}

TEST_F(ChatTest, AServerShuttingDownEndsTheConnectionWithItsReason) {
  StartServer();
  ChatClient& a = InRooms("u1", "甲");
  server_->stop();
  ASSERT_TRUE(PumpUntil([&] { return !a.recorder.disconnects.empty(); }));
  // Tested as a prefix, since the server may add its own words after the condition.
  EXPECT_EQ(a.recorder.disconnects[0].rfind("system-shutdown", 0), 0u) << a.recorder.disconnects[0];
  EXPECT_EQ(a.service.state(), q::chat::ChatService::State::Disconnected);
}

TEST_F(ChatTest, ALostServerEndsTheConnectionWithoutHarm) {
  StartServer();
  ChatClient& a = InRooms("u1", "甲");
  // SIGKILL gives the server no chance to close its streams, so the client has to notice from the
  // socket alone.
  server_->stop(SIGKILL);
  // Sending into the dead connection must not kill the game (no SIGPIPE).
  for (int i = 0; i < 5 && a.recorder.disconnects.empty(); ++i) {
    // Sent repeatedly because the first write to a closed peer can still succeed; it is a later
    // one that fails and could raise SIGPIPE. The loop ends as soon as the loss is reported.
    a.service.Publish("世", "还在吗");
    PumpFor(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(PumpUntil([&] { return !a.recorder.disconnects.empty(); }));
  EXPECT_EQ(a.service.state(), q::chat::ChatService::State::Disconnected);
  // The loss also clears the joined rooms, so a later Publish returns an empty id.
  EXPECT_FALSE(a.service.Joined("世"));
  EXPECT_TRUE(a.service.Publish("世", "还在吗").empty());
}

}  // namespace
}  // namespace quendrith::testkit
