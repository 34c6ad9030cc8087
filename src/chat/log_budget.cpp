/*
 * Token bucket refilled by the time between calls and capped at the burst: at 2 per second, an
 * emptied one allows a line after 0.5 s.
 */
#include "chat/log_budget.hpp"

#include <algorithm>

namespace q::chat {

bool LogBudget::Take(Clock::time_point now, std::size_t& heldBack) {
  if (started_) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    left_ = std::min(burst_, left_ + std::max(0.0, seconds) * rate_);
  }
  started_ = true;
  last_ = now;
  if (left_ < 1) {
    ++refused_;
    return false;
  }
  left_ -= 1;
  heldBack = refused_;
  refused_ = 0;
  return true;
}

}  // namespace q::chat
