/*
 * Doubles the first delay per earlier try, caps it, then spreads it: by default the third is 4 s,
 * times 0.8 to 1.2.
 */
#include "chat/reconnect_backoff.hpp"

#include <algorithm>

namespace q::chat {

ReconnectBackoff::Duration ReconnectBackoff::Next(double spread) {
  Duration delay = first_;
  for (int i = 0; i < tries_ && delay < most_; ++i) delay *= 2;
  delay = std::min(delay, most_);
  if (tries_ < 30) ++tries_;
  const double factor = 0.8 + 0.4 * std::clamp(spread, 0.0, 1.0);
  return Duration(static_cast<Duration::rep>(static_cast<double>(delay.count()) * factor));
}

}  // namespace q::chat
