#pragma once
// The times at which a prompt is to be hidden again. Every start of a prompt hides it a fixed
// while later, whatever was started since, so a burst of starts closes at the first one's time.
// Times are added in rising order and an equal time is kept once: a flood of starts within one
// frame costs one entry, and one routine can serve every start. Pure: the caller gives the time.
#include <cstddef>
#include <deque>
#include <optional>

namespace q {

class PromptCloseTimes {
 public:
  void Add(double closeAt) {
    if (times_.empty() || times_.back() < closeAt) times_.push_back(closeAt);
  }
  // Drops the times `now` has reached; true when there were any, i.e. the prompt is to be hidden.
  bool TakeDue(double now) {
    bool any = false;
    while (!times_.empty() && now + kSlack >= times_.front()) {
      times_.pop_front();
      any = true;
    }
    return any;
  }
  std::optional<double> next() const {
    return times_.empty() ? std::nullopt : std::optional<double>(times_.front());
  }
  std::size_t pending() const { return times_.size(); }
  void Clear() { times_.clear(); }

 private:
  static constexpr double kSlack = 1e-6;  // as the engine's when a wait is due
  std::deque<double> times_;
};

}  // namespace q
