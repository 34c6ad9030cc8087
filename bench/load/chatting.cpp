/*
 * Asks for the chat login once, on the first tick, and passes the first well-formed answer to the
 * crowd with the time of asking.
 */
#include "chatting.hpp"

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"

namespace quendrith::load {

namespace protocol = q::protocol;

void ChatActivity::on_tick(SimPlayer& player, Clock::time_point now) {
  if (asked_) return;
  asked_ = true;
  asked_at_ = now;
  player.send_game(protocol::ChatTokenRequest());
}

bool ChatActivity::on_game_message(SimPlayer& player, const std::vector<std::string_view>& fields) {
  if (fields.empty() || fields[0] != protocol::kChatCategory) return false;
  // Other chat messages and repeated answers still return true, but leave the crowd alone.
  if (answered_ || fields.size() != 4 || fields[1] != protocol::kChatTokenKind) return true;
  answered_ = true;
  crowd_.join(player.index(), player.source(), player.nickname(), std::string(fields[2]),
              std::string(fields[3]), asked_at_);
  return true;
}

}  // namespace quendrith::load
