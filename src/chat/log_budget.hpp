#pragma once
// A budget for log lines of one kind: `burst` at once and `perSecond` after, so that a crowd
// joining the rooms cannot flood the log. Lines held back are counted and told with the next
// line that gets through.
#include <chrono>
#include <cstddef>

namespace q::chat {

class LogBudget {
 public:
  using Clock = std::chrono::steady_clock;

  LogBudget(double burst, double perSecond) : burst_(burst), rate_(perSecond), left_(burst) {}

  // Whether a line may be written at `now`. When it may, `heldBack` is set to the number of
  // lines refused since the last one written.
  bool Take(Clock::time_point now, std::size_t& heldBack);

 private:
  double burst_;
  double rate_;
  double left_;
  Clock::time_point last_{};
  bool started_ = false;
  std::size_t refused_ = 0;
};

}  // namespace q::chat
