#include "login_throttle.hpp"

namespace quendrith::server {
namespace {
// Past this many tracked keys, stale ones are swept out on the next failure.
constexpr std::size_t kSweepAbove = 4096;
}  // namespace

bool LoginThrottle::locked_in(const Map& map, std::string_view key, Clock::time_point now) {
  const auto it = map.find(key);
  return it != map.end() && now < it->second.locked_until;
}

bool LoginThrottle::locked(std::string_view account, std::string_view address,
                           Clock::time_point now) const {
  return locked_in(accounts_, account, now) || locked_in(addresses_, address, now);
}

void LoginThrottle::record(Map& map, const Policy& policy, std::string_view key,
                           Clock::time_point now) {
  if (map.size() > kSweepAbove) purge(map, policy, now);
  auto it = map.find(key);
  if (it == map.end()) it = map.emplace(std::string(key), Entry{}).first;
  Entry& entry = it->second;
  if (entry.failures == 0 || now - entry.window_start > policy.window) {
    entry.failures = 0;
    entry.window_start = now;
  }
  if (++entry.failures >= policy.max_failures) {
    entry.locked_until = now + policy.lockout;
    entry.failures = 0;
  }
}

void LoginThrottle::purge(Map& map, const Policy& policy, Clock::time_point now) {
  std::erase_if(map, [&](const auto& item) {
    const Entry& e = item.second;
    return now >= e.locked_until && now - e.window_start > policy.window;
  });
}

void LoginThrottle::failed(std::string_view account, std::string_view address,
                           Clock::time_point now) {
  record(accounts_, account_policy_, account, now);
  record(addresses_, address_policy_, address, now);
}

void LoginThrottle::succeeded(std::string_view account, Clock::time_point now) {
  const auto it = accounts_.find(account);
  if (it != accounts_.end() && now >= it->second.locked_until) {
    accounts_.erase(it);
  }
}

}  // namespace quendrith::server
