// Chat: a signed-in player asks the game server for its chat login ("2\n0") as the client does
// once the world opens, and hands the answer to the chat crowd, which logs in to the chat
// server, joins the rooms and publishes.
#pragma once

#include "chat_crowd.hpp"
#include "sim_player.hpp"

namespace quendrith::load {

class ChatActivity : public Activity {
 public:
  explicit ChatActivity(ChatCrowd& crowd) : crowd_(crowd) {}
  void on_tick(SimPlayer& player, Clock::time_point now) override;
  bool on_game_message(SimPlayer& player, const std::vector<std::string_view>& fields) override;

 private:
  ChatCrowd& crowd_;
  bool asked_ = false;
  bool answered_ = false;
  Clock::time_point asked_at_{};
};

}  // namespace quendrith::load
