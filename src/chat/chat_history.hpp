#pragma once
// What the chat windows show: each channel's stored messages, the six history formatters of the
// big window and the summary's line. Senders and texts are player text: they go into the
// mark-up escaped, so "<size=200>" shows as typed.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_service.hpp"

namespace q::chat {

// The messages a channel has received, in order of arrival, newest last; past `capacity` the
// oldest go, so a flood can grow neither memory nor the window's rebuild without bound.
struct ChannelRecord {
  std::deque<std::string> senders;
  std::deque<std::string> messages;

  std::size_t MessageCount() const { return messages.size(); }
  void Add(std::string sender, std::string message, std::size_t capacity);
};

// How many of the first messages of `history` (a room's last messages, sent again on a
// rejoin) the record already ends with, so that they are not stored twice.
std::size_t HeldAlready(const ChannelRecord& record, const std::vector<Message>& history);

// One formatter per channel index, 0 to 5: "\n<color=\"#FFFF00\">[世]{sender}：{message}</color>"
// for each stored message, oldest first; "" for a channel with none.
std::string ToStringWorldMessages(const ChannelRecord& record);
std::string ToStringLocalMessages(const ChannelRecord& record);
std::string ToStringGangMessages(const ChannelRecord& record);
std::string ToStringPrivateMessages(const ChannelRecord& record);
std::string ToStringTeamMessages(const ChannelRecord& record);
std::string ToStringSystemMessages(const ChannelRecord& record);

// One message of channel index `index` (0 to 5) as its history shows it, the line break first;
// "" outside 0 to 5. A history is these lines one after the other.
std::string HistoryLine(int index, std::string_view sender, std::string_view message);

// The formatter of channel index `index`; null outside 0 to 5.
using HistoryFormatter = std::string (*)(const ChannelRecord&);
HistoryFormatter HistoryFormatterFor(int index);

// The summary's line for a message of channel index `index` (0 to 5):
// "\n<color=\"#FFFF00\">[" + channel + "]" + sender + ":" + message + "</color>".
std::string SummaryLine(int index, std::string_view channel, std::string_view sender,
                        std::string_view message);

}  // namespace q::chat
