#pragma once
// The game's chat channels and the chat-server rooms behind them. Room nodes are ASCII so that
// every XMPP server and log shows them alike; the channel names are what players see.
#include <string>
#include <string_view>
#include <vector>

namespace q::chat {

struct Channel {
  std::string name;  // "世"
  std::string room;  // "world": the room's JID localpart on the room service
  bool operator==(const Channel&) const = default;
};

// 世 world, 本 local, 帮 gang, 密 private, 队 team, 系 system, in this order.
const std::vector<Channel>& GameChannels();

// The chat server's domains that scripts/prosody-start sets up by default.
inline constexpr std::string_view kDefaultDomain = "chat.quendrith";
inline constexpr std::string_view kDefaultRoomDomain = "rooms.chat.quendrith";

}  // namespace q::chat
