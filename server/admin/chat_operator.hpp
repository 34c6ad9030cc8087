// The game server's own chat session: the reserved chat user "operator" with the nickname
// "系统", which no player can get, logged in with a token the game server signs itself. It
// keeps a seat in the system channel's room to post the operator's messages there, and asks
// the room service to mute players. A thread of its own keeps the connection, coming back with
// a growing pause when it is lost.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "chat_secret.hpp"

namespace quendrith::server {

inline constexpr const char* kOperatorChatUser = "operator";
inline constexpr const char* kOperatorNickname = "系统";

class ChatOperator {
 public:
  struct Settings {
    std::string address;  // numeric; anything but loopback needs TLS
    unsigned short port = 0;
    ChatSecret secret{};
    std::string domain = "chat.quendrith";
    std::string room_domain = "rooms.chat.quendrith";
    std::string system_room = "system";
    std::chrono::milliseconds answer_within{5000};
  };

  enum class Outcome { done, refused, not_connected, timed_out };
  struct Result {
    Outcome outcome = Outcome::not_connected;
    std::string detail;  // what the chat server said, or why nothing was sent
  };
  // Runs on the session's thread.
  using Done = std::function<void(Result)>;

  explicit ChatOperator(Settings settings);
  ~ChatOperator();
  ChatOperator(const ChatOperator&) = delete;
  ChatOperator& operator=(const ChatOperator&) = delete;

  // Posts `text` (one line) in the system room; done once the room has sent it back, or refused.
  void broadcast(std::string text, Done done);
  // Mutes `chat_user` ("u42") in every room and in private messages until `until_unix`; 0
  // lifts it. Done when the room service has not refused it within a second.
  void mute(std::string chat_user, std::int64_t until_unix, Done done);
  // Ends every chat session of `chat_user` and voids its tokens issued so far.
  void kick(std::string chat_user, Done done);
  // In the system room and able to post.
  bool ready() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quendrith::server
