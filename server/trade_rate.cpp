/*
 * Limits the trade messages of each connection and counts what it refuses. allow draws on one of
 * two buckets kept per sender and records a refusal; report later turns the recorded count into a
 * log line and clears it.
 */
#include "trade_rate.hpp"

#include "log.hpp"

namespace quendrith::server {

TradeRate::Settings TradeRate::scaled(std::size_t messages_per_second) {
  Settings s;
  if (messages_per_second == 0) {
    s.unlimited = true;
    return s;
  }
  const double n = static_cast<double>(messages_per_second);
  s.messages_per_second = n;
  s.message_burst = 4 * n;
  // A figure of 10 gives 10 messages a second with a burst of 40, and one request a second.
  s.requests_per_second = n / 10;
  s.request_burst = 3;
  return s;
}

bool TradeRate::allow(std::uint64_t sender, bool request, Clock::time_point now) {
  if (settings_.unlimited) return true;
  // The first message creates the sender's entry, which stays until forget is called.
  Sender& s = senders_[sender];
  const bool ok =
      request ? s.requests.take(settings_.requests_per_second, settings_.request_burst, now)
              : s.messages.take(settings_.messages_per_second, settings_.message_burst, now);
  if (!ok) ++s.unreported;
  return ok;
}

std::string TradeRate::report(std::uint64_t sender, std::string_view nickname,
                              Clock::time_point now) {
  const auto it = senders_.find(sender);
  if (it == senders_.end() || it->second.unreported == 0) return {};
  Sender& s = it->second;
  // The first drop is reported at once. Later drops keep adding up until a call comes at least
  // report_every after the last line.
  if (s.ever_reported && now - s.reported < settings_.report_every) return {};
  std::string line = "trade messages from " + printable(nickname) +
                     " over the rate: " + std::to_string(s.unreported) + " dropped" +
                     (s.ever_reported ? " since the last report" : "");
  s.unreported = 0;
  s.reported = now;
  s.ever_reported = true;
  return line;
}

}  // namespace quendrith::server
