// The Chat of the real world scene: alone, and against a game server and a chat server of its
// own, with other players as XMPP clients in the rooms.
#include <gtest/gtest.h>

#include "chat/chat_history.hpp"
#include "chat_component_fixture.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "world/hud/ui_manager.hpp"

namespace quendrith::testkit {
namespace {

using q::chat::Message;
using q::chat::SummaryLine;

// One message formatted alone. Each formatted message brings its own leading line break, so a
// history of several is expected as these strings joined in order.
std::string WorldLine(const std::string& sender, const std::string& text) {
  q::chat::ChannelRecord r;
  r.Add(sender, text, 1);
  return q::chat::ToStringWorldMessages(r);
}

std::vector<std::string> TextsIn(const ChatClient& c, const std::string& channel) {
  std::vector<std::string> texts;
  for (const auto& r : c.recorder.messagesIn(channel)) texts.push_back(r.message.text);
  return texts;
}

// Counts messages, since each formatted one starts with a line break: two messages give
// "\n...\n..." and 2, an empty view gives 0.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// With nobody signed in the Chat takes a random name starting with "user" and makes no client. A
// send then only leaves a line in the feed, and the input field is emptied all the same.
TEST_F(ChatScene, WithoutANicknameThereIsNoChat) {
  engine.RunFrame();
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(LogCount("没有获得人物名字，已随机一个名字。"), 1);
  EXPECT_EQ(chat->userName.rfind("user", 0), 0u) << chat->userName;
  EXPECT_EQ(chat->chatClient, nullptr);

  chat->InputFieldChat->SetText("有人吗");
  chat->OnClickSend();
  EXPECT_NE(Feed().find("聊天服务器没有连接，消息没有发出。"), std::string::npos) << Feed();
  EXPECT_EQ(chat->InputFieldChat->text(), "");
}

TEST_F(ChatScene, OnlyTheSelectedTabIsEnlarged) {
  engine.RunFrame();
  // Click only places the pointer at a tab's centre, so whatever lies on top there would take the
  // press; the announcement is hidden first.
  q::UIManager::instance->announcement->SetActive(false);
  chat->openChat();
  engine.RunFrame();
  // The three arrays go by the same index, in the channels' order: 0 is the world channel, 5 the
  // system channel.
  const q::Ref<q::Button>* tabs[] = {&chat->worldBtn,   &chat->localBtn, &chat->gangBtn,
                                     &chat->privateBtn, &chat->teamBtn,  &chat->systemBtn};
  const char* names[] = {"世", "本", "帮", "密", "队", "系"};
  const char* paths[] = {"WorldTab", "LocalTab", "GangTab", "PrivateTab", "TeamTab", "SystemTab"};
  for (int pick = 0; pick < 6; ++pick) {
    Click(std::string("HUD/ChatWindow/Tabs/") + paths[pick]);  // as the player presses it
    EXPECT_EQ(chat->selectedChannelName, names[pick]);
    // All six tabs are checked after each pick, so a tab that stays enlarged once another is
    // chosen is caught.
    for (int i = 0; i < 6; ++i) {
      const float expected = i == pick ? 1.3f : 1.0f;
      const q::Vec3 scale = (*tabs[i])->transform().localScale();
      EXPECT_FLOAT_EQ(scale.x, expected) << names[pick] << " selected, tab " << names[i];
      EXPECT_FLOAT_EQ(scale.y, expected) << names[pick] << " selected, tab " << names[i];
    }
  }
  // Not subscribed: the service knows no channel yet.
  EXPECT_EQ(LogCount("没有找到这个频道: 系"), 1);
}

// Two separate bounds are tested: what a channel stores, which the big window shows, and the
// summary, which takes lines from several channels.
TEST_F(ChatScene, AFloodIsBoundedInTheSummaryAndInEachChannel) {
  engine.RunFrame();
  chat->SelectWorldChannel();
  // The layouts inside fall on i = 0, 97, ... 970, eleven in all, so the last 29 messages change
  // text that has already been laid out.
  for (int i = 0; i < 1000; ++i) {
    chat->OnMessages("世", {{"乙", std::to_string(i), false}});
    // Laid out as they come, as when drawn: the views then change line by line.
    if (i % 97 == 0) chat->bigChannelText->layout(), chat->smallChannelText->layout();
  }
  EXPECT_EQ(chat->LookUpChannel("世")->MessageCount(),
            static_cast<std::size_t>(chat->maxStoredMessages));
  EXPECT_EQ(chat->bigChannelText->text, ToStringWorldMessages(*chat->LookUpChannel("世")));
  EXPECT_EQ(Lines(chat->bigChannelText->text), chat->maxStoredMessages);
  // What is laid out is the whole text's layout.
  q::GameObject& view = chat->bigChannelText->gameObject();
  // A copy of the view lays out the same text from scratch, to compare with the layout that grew
  // and shrank line by line. The heights may differ by 0.01, for rounding. The ids must differ, or
  // both would be one shared layout and the comparison would prove nothing.
  q::Text& fresh = *engine.Instantiate(view, &view.parent()->transform()).GetComponent<q::Text>();
  EXPECT_EQ(fresh.layout().lines.size(), chat->bigChannelText->layout().lines.size());
  EXPECT_NEAR(fresh.layout().height, chat->bigChannelText->layout().height, 1e-2);
  EXPECT_NE(fresh.layout().id, chat->bigChannelText->layout().id) << "laid out anew";
  EXPECT_EQ(Lines(chat->allChannelText), chat->maxSummaryLines);
  // The newest line is 999, so a summary starting at 900 holds 100 whole lines; a cut in the
  // middle of a line would fail here.
  EXPECT_EQ(chat->allChannelText.rfind(SummaryLine(0, "世", "乙", "900"), 0), 0u)
      << "whole lines go, oldest first";
  EXPECT_EQ(chat->smallChannelText->text, chat->allChannelText);

  // A batch (a history) adds one line, its newest; a channel of none of the six adds none.
  std::vector<Message> batch;
  // Texts run from 旧0 to 旧29. All 30 are stored in the team channel but only 旧29 reaches the
  // summary, which is full already and drops its oldest line for it.
  for (int i = 0; i < 30; ++i) batch.push_back({"丙", "旧" + std::to_string(i), true});
  chat->OnMessages("队", batch);
  chat->OnMessages("外", {{"丁", "x", false}});
  const std::string last = SummaryLine(4, "队", "丙", "旧29");
  EXPECT_EQ(chat->allChannelText.substr(chat->allChannelText.size() - last.size()), last);
  EXPECT_EQ(Lines(chat->allChannelText), chat->maxSummaryLines);
  EXPECT_EQ(chat->LookUpChannel("队")->MessageCount(), 30u);
}

TEST_F(ChatScene, HistoryFillsTheBigWindowWhileTheSummaryGetsOneLinePerCallback) {
  StartServers();
  ChatClient& other = Observer("u900", "乙");
  for (const char* text : {"一", "<size=200>二", "三"}) other.service.Publish("世", text);
  other.service.Publish("队", "集合");
  // The observer's own echoes show that the rooms hold all four messages before the player joins;
  // otherwise some might arrive live and not as history.
  ASSERT_TRUE(FramesUntil([&] { return other.recorder.messages().size() == 4; }));

  SignInAndChat(accounts[0]);
  const std::string me = accounts[0].nickname;
  // Three lines from three callbacks: the world history, the team history and the echo of the
  // player's greeting. Of the world history's three messages only the last, 三, is in the summary.
  ASSERT_TRUE(FramesUntil([&] { return Lines(chat->allChannelText) == 3; }));
  EXPECT_EQ(chat->selectedChannelName, "世");
  EXPECT_EQ(chat->bigChannelText->text, WorldLine("乙", "一") + WorldLine("乙", "<size=200>二") +
                                            WorldLine("乙", "三") + WorldLine(me, "江湖我来了"));
  // With the markup stripped the typed <size=200> is still there, so it was shown as text and not
  // obeyed as a tag.
  EXPECT_NE(q::text::StripRichText(chat->bigChannelText->text).find("乙：<size=200>二"),
            std::string::npos);
  EXPECT_EQ(chat->allChannelText, SummaryLine(0, "世", "乙", "三") +
                                      SummaryLine(4, "队", "乙", "集合") +
                                      SummaryLine(0, "世", me, "江湖我来了"));
  EXPECT_EQ(LogCount("已订阅了这六个频道"), 1);
  EXPECT_EQ(LogCount("已连接上，聊天昵称为" + me), 1);
  // The observer's own three messages and the player's greeting, which reaches it live and so is
  // not marked as history.
  ASSERT_TRUE(FramesUntil([&] { return TextsIn(other, "世").size() == 4; }));
  EXPECT_EQ(other.recorder.messagesIn("世").back().message, (Message{me, "江湖我来了", false}));
}

TEST_F(ChatScene, AnOwnMessageShowsOnItsEchoAndReturnSendsItToo) {
  StartServers();
  ChatClient& other = Observer("u900", "乙");
  SignInAndChat(accounts[0]);
  const std::string me = accounts[0].nickname;
  ASSERT_TRUE(FramesUntil([&] { return TextsIn(other, "世").size() == 1; }));  // the greeting

  chat->SelectTeamChannel();
  const std::string before = chat->bigChannelText->text;
  chat->InputFieldChat->SetText("大家好");
  chat->OnClickSend();
  EXPECT_EQ(chat->InputFieldChat->text(), "");
  EXPECT_EQ(chat->bigChannelText->text, before) << "shown when the room echoes it";
  ASSERT_TRUE(FramesUntil([&] { return chat->LookUpChannel("队")->MessageCount() == 1; }));
  EXPECT_EQ(chat->bigChannelText->text, "\n<color=\"#00A7D0\">[队]" + me + "：大家好</color>");

  // Typed into the field: Return and keypad Enter send, ending the edit otherwise does not.
  q::InputField& field = *chat->InputFieldChat;
  // Edits the field as a player would: a click gives it the focus, the text arrives in one frame
  // and the key in the next, so the text is in place when the key is seen. With pressKey false the
  // key is ignored.
  const auto typeAndEnd = [&](const std::string& text, q::Key key, bool pressKey) {
    Click("HUD/ChatWindow/ChatInput");
    Frame([text](q::InputState& in) { in.typedText = text; });
    if (pressKey) {
      Frame([key](q::InputState& in) { in.PressKey(key); });
      Frame([key](q::InputState& in) { in.ReleaseKey(key); });
    } else {
      Click("HUD/ChatWindow/HistoryPage");  // a press elsewhere ends the edit
    }
  };
  q::UIManager::instance->announcement->SetActive(false);
  chat->openChat();
  typeAndEnd("回车", q::Key::Return, true);
  typeAndEnd("小键盘", q::Key::KeypadEnter, true);
  EXPECT_EQ(field.text(), "");
  // The unsent text must stay in the field. Were it sent on losing focus, the field would be empty
  // and the team channel would get a fourth message.
  typeAndEnd("还没说完", q::Key::Return, false);
  EXPECT_EQ(field.text(), "还没说完");
  ASSERT_TRUE(FramesUntil([&] { return TextsIn(other, "队").size() == 3; }));
  // Runs on after the third message so that a fourth, sent by mistake, would have time to arrive
  // and fail the next check.
  FramesFor(std::chrono::milliseconds(200));
  EXPECT_EQ(TextsIn(other, "队"), (std::vector<std::string>{"大家好", "回车", "小键盘"}));
}

TEST_F(ChatScene, TestSendsItselfThePayloadAndIsPublishedAsWellWhileEmptySendsNothing) {
  StartServers();
  ChatClient& other = Observer("u900", "乙");
  SignInAndChat(accounts[0]);
  ASSERT_TRUE(FramesUntil([&] { return TextsIn(other, "世").size() == 1; }));
  // Kept to show that an empty send adds no line to the feed, unlike a send without a connection.
  const std::string feed = Feed();

  chat->InputFieldChat->SetText("");
  chat->OnClickSend();
  FramesFor(std::chrono::milliseconds(300));
  // Only the greeting.
  EXPECT_EQ(TextsIn(other, "世").size(), 1u);
  EXPECT_EQ(chat->InputFieldChat->text(), "");
  EXPECT_EQ(Feed(), feed);

  chat->InputFieldChat->SetText("test");
  chat->OnClickSend();
  ASSERT_TRUE(FramesUntil([&] { return LogCount("Message with byte[].Length: 2048") == 1; }));
  // The greeting and "test": the word is published like any other text besides triggering the
  // payload.
  ASSERT_TRUE(FramesUntil([&] { return TextsIn(other, "世").size() == 2; }));
  EXPECT_EQ(TextsIn(other, "世").back(), "test");
  EXPECT_TRUE(other.recorder.data.empty()) << "the payload goes to the sender only";
  EXPECT_EQ(chat->testBytes, std::vector<std::uint8_t>(2048, 0));
}

TEST_F(ChatScene, RefusedMessagesGiveAFeedLine) {
  // Three messages may go at once, and with a period of 600 the allowance is not expected to
  // recover during the test.
  StartServers({"--burst", "3", "--period", "600"});
  SignInAndChat(accounts[0]);
  ASSERT_TRUE(FramesUntil([&] { return chat->LookUpChannel("世")->MessageCount() == 1; }));

  std::string tooLong;
  // 201 characters, which the server refuses for length.
  for (int i = 0; i < 201; ++i) tooLong += "长";
  chat->SendChatMessage(tooLong);
  ASSERT_TRUE(FramesUntil([&] { return Feed().find("消息太长，没有发出。") != std::string::npos; }))
      << Feed();
  for (const char* text : {"一", "二", "三"}) chat->SendChatMessage(text);  // the greeting was 1
  ASSERT_TRUE(FramesUntil([&] {
    return Feed().find("发言太快了，请稍等片刻再说。") != std::string::npos;
  })) << Feed();
  FramesFor(std::chrono::milliseconds(200));
  // The greeting, 一 and 二 use up the burst of three and 三 is refused. The too long message took
  // none of the allowance, or 二 would be missing as well.
  EXPECT_EQ(chat->LookUpChannel("世")->MessageCount(), 3u);
}

TEST_F(ChatScene, AStoppedChatServerIsBackWithAFreshLoginAndTheFeedSaysSo) {
  StartServers();
  SignInAndChat(accounts[0]);
  const std::string me = accounts[0].nickname;
  ASSERT_TRUE(FramesUntil([&] { return chat->LookUpChannel("世")->MessageCount() == 1; }));
  // Read before the stop, because QUENDRITH_CHAT still names this port and the new server has to
  // come back on it.
  const int port = prosody->port();

  prosody->stop();
  ASSERT_TRUE(FramesUntil([&] {
    return Feed().find("聊天连接断开了，正在重新连接……") != std::string::npos;
  })) << Feed();
  // Down for a while: the tries keep failing, and the feed says it once.
  FramesFor(std::chrono::milliseconds(1500));
  // The new process starts before the assignment destroys the old one, which works because the old
  // one was stopped above and no longer holds the port. It reads the same secret file, so tokens
  // from the running game server are still accepted.
  prosody =
      std::make_unique<ProsodyProcess>(dir->file("chat.secret"), dir->file("prosody"),
                                       std::vector<std::string>{"--port", std::to_string(port)});
  // Twenty seconds instead of the usual eight, leaving room for the server's start and the
  // client's next try.
  ASSERT_TRUE(FramesUntil([&] { return Feed().find("聊天已重新连上。") != std::string::npos; },
                          std::chrono::seconds(20)))
      << Feed() << ::testing::PrintToString(Logged());
  // Once at sign-in and once after the reconnection.
  ASSERT_TRUE(FramesUntil([&] { return LogCount("已经订阅了：世, 本, 帮, 密, 队, 系") == 2; }));
  const std::string feed = Feed();
  const auto count = [&](const std::string& line) {
    std::size_t n = 0;
    // Moving on by one byte is enough: the search then finds the next occurrence or the end.
    for (auto at = feed.find(line); at != std::string::npos; at = feed.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("聊天连接断开了，正在重新连接……"), 1u);
  // At least two, since the number of tries during the outage depends on timing.
  EXPECT_GE(LogCount("已连接上，聊天昵称为" + me), 2) << "each try asked the game server anew";

  // Back in the rooms: what it says reaches another player, and it greets nobody twice.
  ChatClient& other = Observer("u900", "乙");
  chat->SendChatMessage("我回来了");
  ASSERT_TRUE(FramesUntil([&] { return TextsIn(other, "世").size() == 1; }));
  EXPECT_EQ(TextsIn(other, "世"), std::vector<std::string>{"我回来了"});
  // The echo may come a moment after the other player's copy.
  EXPECT_TRUE(FramesUntil([&] { return chat->LookUpChannel("世")->MessageCount() >= 2; }));
  FramesFor(std::chrono::milliseconds(200));
  EXPECT_EQ(chat->LookUpChannel("世")->MessageCount(), 2u)
      << "the greeting kept, the rejoin's history not stored twice, the new line echoed";
}

// The callbacks are called directly on the Chat, so the test needs no server.
TEST_F(ChatScene, TheRoomsNewsGoesToTheLogACrowdsWorthAtMost) {
  engine.RunFrame();
  chat->OnSubscribedToChannel("世", {"甲", "乙"}, {{"subject", "江湖"}});
  chat->OnUserPropertiesChanged("世", "乙", {{"role", "visitor"}});
  chat->OnChannelPropertiesChanged("世", {{"config", "104"}});
  chat->OnUserUnsubscribed("世", "乙");
  EXPECT_EQ(LogCount("已订阅频道 世，成员：甲, 乙；属性：subject=江湖"), 1);
  EXPECT_EQ(LogCount("频道 世 成员 乙 的属性变了：role=visitor"), 1);
  EXPECT_EQ(LogCount("频道 世 的属性变了：config=104"), 1);
  EXPECT_EQ(LogCount("频道 世 有人离开：乙"), 1);

  for (int i = 0; i < 500; ++i) chat->OnUserSubscribed("世", "客" + std::to_string(i));
  int joined = 0;
  // rfind with position 0 matches only at the start of the line, so it tests a prefix.
  for (const auto& line : Logged()) joined += line.rfind("频道 世 有人进入：", 0) == 0 ? 1 : 0;
  // The lower bound shows that joins are logged at all, the upper one that 500 of them do not
  // flood the log.
  EXPECT_GE(joined, 10);
  EXPECT_LE(joined, 20) << "a crowd's joins are not all written";
}

}  // namespace
}  // namespace quendrith::testkit
