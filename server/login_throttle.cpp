#include "login_throttle.hpp"

#include <algorithm>

namespace quendrith::server {

bool LoginThrottle::locked_in(const Table& table, std::string_view key, Clock::time_point now) {
  const auto it = table.entries.find(key);
  return it != table.entries.end() && now < it->second.locked_until;
}

bool LoginThrottle::locked(std::string_view account, std::string_view address,
                           Clock::time_point now) const {
  return locked_in(accounts_, account, now) || locked_in(addresses_, address, now);
}

void LoginThrottle::record(Table& table, const Policy& policy, std::string_view key,
                           Clock::time_point now) {
  if (table.entries.size() >= table.sweep_at || now - table.last_sweep >= policy.window) {
    table.last_sweep = now;
    std::erase_if(table.entries, [&](const auto& item) {
      const Entry& e = item.second;
      return now >= e.locked_until && now - e.window_start > policy.window;
    });
    // Sweeping once a window, or when the table has doubled, keeps the cost per failure constant.
    table.sweep_at = std::max<std::size_t>(4096, 2 * table.entries.size());
  }
  auto it = table.entries.find(key);
  if (it == table.entries.end()) it = table.entries.emplace(std::string(key), Entry{}).first;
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

void LoginThrottle::failed(std::string_view account, std::string_view address,
                           Clock::time_point now) {
  record(accounts_, account_policy_, account, now);
  record(addresses_, address_policy_, address, now);
}

void LoginThrottle::succeeded(std::string_view account, Clock::time_point now) {
  const auto it = accounts_.entries.find(account);
  if (it != accounts_.entries.end() && now >= it->second.locked_until) {
    accounts_.entries.erase(it);
  }
}

}  // namespace quendrith::server
