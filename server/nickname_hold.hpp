// A nickname freed by a rename stays its old owner's while a chat token carrying it may still
// be valid: the chat server lets a token's holder in under its nickname, so another player
// given that name at once would meet the old owner's chat identity. Held in memory: a restart
// of the game server outlasts no token by much.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quendrith::server {

class NicknameHold {
 public:
  using Clock = std::chrono::steady_clock;

  explicit NicknameHold(Clock::duration hold) : hold_(hold) {}

  // `account` gave up `nickname` at `now`.
  void release(std::string_view nickname, std::int64_t account, Clock::time_point now);
  // Whether `nickname` is still held for an account other than `account`.
  bool held_from(std::string_view nickname, std::int64_t account, Clock::time_point now);
  // Forgets the holds that have run out.
  void prune(Clock::time_point now);
  std::size_t size() const { return held_.size(); }

 private:
  struct Held {
    std::int64_t account = 0;
    Clock::time_point until;
  };
  Clock::duration hold_;
  std::unordered_map<std::string, Held> held_;
};

}  // namespace quendrith::server
