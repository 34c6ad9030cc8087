// A token bucket: `burst` messages at once, then `per_second` on average.
#pragma once

#include <algorithm>
#include <chrono>

namespace quendrith::server {

struct RateBucket {
  using Clock = std::chrono::steady_clock;

  double tokens = -1;  // below 0: not used yet, starts full
  Clock::time_point last{};

  bool take(double per_second, double burst, Clock::time_point now) {
    if (tokens < 0) {
      tokens = burst;
    } else {
      const double elapsed = std::chrono::duration<double>(now - last).count();
      tokens = std::min(burst, tokens + std::max(elapsed, 0.0) * per_second);
    }
    last = now;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
  }
};

}  // namespace quendrith::server
