/*
 * Turns stored chat messages into the mark-up text of the chat windows. A line's colour and label
 * come from one table by channel index, and the six history formatters and the single-line form
 * share one append step, so a line added to a shown history matches a full rebuild. A room's
 * repeated history is compared with the end of a record to find what is already held.
 */
#include "chat/chat_history.hpp"

#include <algorithm>
#include <array>

#include "engine/text/rich_text.hpp"

namespace q::chat {
namespace {

struct Look {
  const char* colour;
  const char* label;
};
// The position is the channel index, 0 to 5; the formatters and the index checks below rely on
// this order and size.
constexpr std::array<Look, 6> kLooks{{{"#FFFF00", "世"},
                                      {"#FFFFFF", "本"},
                                      {"#FF6400", "帮"},
                                      {"#FF00FF", "密"},
                                      {"#00A7D0", "队"},
                                      {"#00FF00", "系"}}};

// Ends with the bracket still open: a history line goes on with the table's label, a summary line
// with the channel's name.
std::string Opening(const Look& look) {
  return std::string("\n<color=\"") + look.colour + "\">[";
}

void AppendLine(std::string& text, const std::string& opening, std::string_view sender,
                std::string_view message) {
  text += opening;
  text += text::EscapeForMarkup(sender);
  text += "：";
  text += text::EscapeForMarkup(message);
  text += "</color>";
}

std::string History(const ChannelRecord& record, const Look& look) {
  const std::string opening = Opening(look) + look.label + "]";
  std::string text;
  for (std::size_t i = 0; i < record.MessageCount(); ++i)
    AppendLine(text, opening, record.senders[i], record.messages[i]);
  return text;
}

}  // namespace

// Trims both queues together, so entry i of one belongs to entry i of the other. A capacity of 0
// drops even the message just added.
void ChannelRecord::Add(std::string sender, std::string message, std::size_t capacity) {
  senders.push_back(std::move(sender));
  messages.push_back(std::move(message));
  while (messages.size() > capacity) {
    senders.pop_front();
    messages.pop_front();
  }
}

std::string ToStringWorldMessages(const ChannelRecord& r) {
  return History(r, kLooks[0]);
}
std::string ToStringLocalMessages(const ChannelRecord& r) {
  return History(r, kLooks[1]);
}
std::string ToStringGangMessages(const ChannelRecord& r) {
  return History(r, kLooks[2]);
}
std::string ToStringPrivateMessages(const ChannelRecord& r) {
  return History(r, kLooks[3]);
}
std::string ToStringTeamMessages(const ChannelRecord& r) {
  return History(r, kLooks[4]);
}
std::string ToStringSystemMessages(const ChannelRecord& r) {
  return History(r, kLooks[5]);
}

std::string HistoryLine(int index, std::string_view sender, std::string_view message) {
  if (index < 0 || index >= 6) return "";
  const Look& look = kLooks[static_cast<std::size_t>(index)];
  std::string line;
  AppendLine(line, Opening(look) + look.label + "]", sender, message);
  return line;
}

HistoryFormatter HistoryFormatterFor(int index) {
  static constexpr std::array<HistoryFormatter, 6> formatters{
      ToStringWorldMessages,   ToStringLocalMessages, ToStringGangMessages,
      ToStringPrivateMessages, ToStringTeamMessages,  ToStringSystemMessages};
  return index >= 0 && index < 6 ? formatters[static_cast<std::size_t>(index)] : nullptr;
}

std::string SummaryLine(int index, std::string_view channel, std::string_view sender,
                        std::string_view message) {
  if (index < 0 || index >= 6) return "";
  std::string line = Opening(kLooks[static_cast<std::size_t>(index)]);
  line += channel;
  line += "]";
  line += text::EscapeForMarkup(sender);
  line += ":";
  line += text::EscapeForMarkup(message);
  line += "</color>";
  return line;
}

// Tries the longest overlap first. With a, b, c held and b, c, d sent again, k = 3 fails on a
// against b, k = 2 matches b, c, and the result 2 leaves only d to add.
std::size_t HeldAlready(const ChannelRecord& record, const std::vector<Message>& history) {
  const std::size_t held = record.MessageCount();
  for (std::size_t k = std::min(held, history.size()); k > 0; --k) {
    bool same = true;
    for (std::size_t i = 0; i < k && same; ++i) {
      same = record.senders[held - k + i] == history[i].sender &&
             record.messages[held - k + i] == history[i].text;
    }
    if (same) return k;
  }
  return 0;
}

}  // namespace q::chat
