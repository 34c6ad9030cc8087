// How much one connection may make the server pass on to other players: every trade message
// is routed to another connection, so a sender could otherwise flood any player it names.
// Requests ("0") have their own, small allowance; every other trade message shares a larger
// one, more than two hands on a trade window ever use. What is over the rate is dropped, and
// a line now and then tells the operator how much.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "rate_bucket.hpp"

namespace quendrith::server {

class TradeRate {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    double requests_per_second = 1;
    double request_burst = 3;
    double messages_per_second = 10;
    double message_burst = 40;
    Clock::duration report_every = std::chrono::seconds(10);
    bool unlimited = false;
  };

  // From the one figure of the command line: in-trade messages a second, 0 for no limit.
  static Settings scaled(std::size_t messages_per_second);

  TradeRate() = default;
  explicit TradeRate(Settings settings) : settings_(settings) {}

  // Whether connection `sender` may send one more trade message (a request or not) now.
  bool allow(std::uint64_t sender, bool request, Clock::time_point now);
  // The log line due for `sender` after a drop ("" when none is due): at most one per
  // report_every, counting the drops since the last one.
  std::string report(std::uint64_t sender, std::string_view nickname, Clock::time_point now);
  void forget(std::uint64_t sender) { senders_.erase(sender); }
  std::size_t senders() const { return senders_.size(); }

 private:
  struct Sender {
    RateBucket requests, messages;
    std::uint64_t unreported = 0;
    Clock::time_point reported{};
    bool ever_reported = false;
  };

  Settings settings_;
  std::unordered_map<std::uint64_t, Sender> senders_;
};

}  // namespace quendrith::server
