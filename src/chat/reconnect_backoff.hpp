#pragma once
// How long the chat waits before each new try to get back to the chat server: one second,
// then twice as long each time up to half a minute, each delay spread by a random fifth either
// way so that the players a failed node drops do not all come back in the same instant.
#include <chrono>

namespace q::chat {

class ReconnectBackoff {
 public:
  using Duration = std::chrono::milliseconds;

  explicit ReconnectBackoff(Duration first = std::chrono::seconds(1),
                            Duration most = std::chrono::seconds(30))
      : first_(first), most_(most) {}

  // The delay before the next try; `spread` in [0, 1) picks where in the ±20 % it falls.
  Duration Next(double spread);
  // After a success: the next trouble starts again from the first delay.
  void Reset() { tries_ = 0; }
  int tries() const { return tries_; }

 private:
  Duration first_;
  Duration most_;
  int tries_ = 0;
};

}  // namespace q::chat
