/*
 * Builds the six-entry channel table once, on first use, and returns that same table.
 */
#include "chat/channels.hpp"

namespace q::chat {

const std::vector<Channel>& GameChannels() {
  static const std::vector<Channel> channels = {
      {"世", "world"},   {"本", "local"}, {"帮", "gang"},
      {"密", "private"}, {"队", "team"},  {"系", "system"},
  };
  return channels;
}

}  // namespace q::chat
