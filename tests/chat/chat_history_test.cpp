// What the chat windows show, alone: the six history formatters, the summary line, escaping.
#include <gtest/gtest.h>

#include "chat/chat_history.hpp"
#include "engine/text/rich_text.hpp"

namespace q::chat {
namespace {

// Adds the pairs in the order given. The capacity of 100 is far above what these tests add, so
// nothing is dropped.
ChannelRecord Record(std::initializer_list<std::pair<const char*, const char*>> lines) {
  ChannelRecord r;
  for (const auto& [sender, message] : lines) r.Add(sender, message, 100);
  return r;
}

TEST(ChatHistory, EachFormatterHasItsColourAndLabel) {
  const ChannelRecord one = Record({{"A", "hi"}});
  struct Case {
    HistoryFormatter formatter;
    const char* expected;
  };
  // The order matters: a case's index is the channel number given to HistoryFormatterFor below.
  const Case cases[] = {
      {ToStringWorldMessages, "\n<color=\"#FFFF00\">[世]A：hi</color>"},
      {ToStringLocalMessages, "\n<color=\"#FFFFFF\">[本]A：hi</color>"},
      {ToStringGangMessages, "\n<color=\"#FF6400\">[帮]A：hi</color>"},
      {ToStringPrivateMessages, "\n<color=\"#FF00FF\">[密]A：hi</color>"},
      {ToStringTeamMessages, "\n<color=\"#00A7D0\">[队]A：hi</color>"},
      {ToStringSystemMessages, "\n<color=\"#00FF00\">[系]A：hi</color>"},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cases[i].formatter(one), cases[i].expected) << i;
    EXPECT_EQ(HistoryFormatterFor(i), cases[i].formatter) << i;
    // An empty record gives an empty string, without even the leading line break.
    EXPECT_EQ(cases[i].formatter(ChannelRecord{}), "") << i;
  }
  // A number outside 0 to 5 gives null on either side, so a caller has to check before calling the
  // result.
  EXPECT_EQ(HistoryFormatterFor(6), nullptr);
  EXPECT_EQ(HistoryFormatterFor(-1), nullptr);

  EXPECT_EQ(ToStringTeamMessages(Record({{"A", "hi"}, {"乙", "好"}})),
            "\n<color=\"#00A7D0\">[队]A：hi</color>\n<color=\"#00A7D0\">[队]乙：好</color>")
      << "every stored message, oldest first";
  EXPECT_EQ(SummaryLine(4, "队", "A", "hi"), "\n<color=\"#00A7D0\">[队]A:hi</color>")
      << "the summary's separator is the ASCII colon";
}

TEST(ChatHistory, PlayerTextShowsAsTypedAndNeverAsMarkup) {
  const ChannelRecord r = Record({{"<b>甲", "<size=200>大</size></color>"}});
  // The same sender and text go through both ways of showing a message, the channel's history and
  // the summary, since each has to escape them.
  for (const std::string& shown :
       {ToStringWorldMessages(r), SummaryLine(0, "世", "<b>甲", "<size=200>大</size></color>")}) {
    // Stripping removes real tags and keeps escaped ones as text, so finding the typed tags
    // afterwards proves they were escaped.
    const std::string plain = text::StripRichText(shown);
    EXPECT_NE(plain.find("<b>甲"), std::string::npos) << plain;
    EXPECT_NE(plain.find("<size=200>大</size></color>"), std::string::npos) << plain;
    // One colour run for the whole line: nothing the player typed opened or closed a tag.
    const auto runs = text::ParseRichText(shown, text::TextStyle{});
    for (const auto& run : runs) {
      EXPECT_FALSE(run.style.bold) << run.text;
      EXPECT_EQ(run.style.size, text::TextStyle{}.size) << run.text;
    }
  }
}

TEST(ChatHistory, ARecordKeepsItsNewestMessagesUpToItsCapacity) {
  ChannelRecord r;
  // The capacity comes with each Add. With 4, adding s0 to s9 drops s0 to s5 and leaves s6 to s9.
  for (int i = 0; i < 10; ++i) r.Add("s" + std::to_string(i), "m" + std::to_string(i), 4);
  ASSERT_EQ(r.MessageCount(), 4u);
  EXPECT_EQ(r.senders.front(), "s6");
  EXPECT_EQ(r.messages.back(), "m9");
  // Senders and messages are kept in parallel, so both have to be trimmed together.
  EXPECT_EQ(r.senders.size(), r.messages.size());
}

TEST(ChatHistory, ARejoinsHistoryIsStoredFromWhereTheRecordEnds) {
  ChannelRecord r;
  for (const char* m : {"1", "2", "3"}) r.Add("甲", m, 10);
  const auto history = [](std::initializer_list<const char*> texts) {
    std::vector<Message> out;
    for (const char* t : texts) out.push_back({"甲", t, true});
    return out;
  };
  // The result is how many messages at the start of the history the record's end already holds.
  // The record ends in 2, 3 and the history starts with 2, 3, so 2 are skipped and only 4 is new.
  EXPECT_EQ(HeldAlready(r, history({"2", "3", "4"})), 2u);
  EXPECT_EQ(HeldAlready(r, history({"1", "2", "3"})), 3u);
  EXPECT_EQ(HeldAlready(r, history({"4", "5"})), 0u) << "a room that lost its history";
  EXPECT_EQ(HeldAlready(r, history({"3"})), 1u);
  EXPECT_EQ(HeldAlready(r, {{"乙", "3", true}}), 0u) << "another sender's";
  EXPECT_EQ(HeldAlready(ChannelRecord{}, history({"1"})), 0u);
}

}  // namespace
}  // namespace q::chat
