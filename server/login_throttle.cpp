/*
 * Failed and in-flight logins are counted in three tables, keyed by account and address together,
 * by address and by account. begin() checks all three before it raises any count, so a refused
 * attempt leaves no trace. An admitted one must be matched by one end() with the same account and
 * address, which gives the counts back and then applies the outcome. Both reach entries through
 * entry_for(), which also clears out stale ones.
 */
#include "login_throttle.hpp"

#include <algorithm>

namespace quendrith::server {

std::string LoginThrottle::pair_key(std::string_view account, std::string_view address) {
  // Account names may hold any byte but a line feed: the length keeps the two parts apart.
  std::string key = std::to_string(account.size());
  key += ':';
  key += account;
  key += address;
  return key;
}

const LoginThrottle::Entry* LoginThrottle::find(const Table& table, std::string_view key) {
  const auto it = table.entries.find(key);
  return it == table.entries.end() ? nullptr : &it->second;
}

// No entry means no history. An expired window counts as no failures here without being reset,
// while attempts in flight count whatever their age: with a limit of 20, 17 failures and 3 in
// flight refuse the next.
bool LoginThrottle::blocked(const Entry* entry, const Policy& policy, Clock::time_point now) {
  if (!entry) return false;
  // Tested before the count, because record_failure() zeroes the failures when it locks.
  if (now < entry->locked_until) return true;
  const int failures = now - entry->window_start > policy.window ? 0 : entry->failures;
  return failures + entry->in_flight >= policy.max_failures;
}

LoginThrottle::Entry& LoginThrottle::entry_for(Table& table, const Policy& policy,
                                               std::string_view key, Clock::time_point now) {
  // Sweeping comes before the lookup, so it cannot erase the entry about to be returned.
  if (table.entries.size() >= table.sweep_at || now - table.last_sweep >= policy.window) {
    table.last_sweep = now;
    std::erase_if(table.entries, [&](const auto& item) {
      const Entry& e = item.second;
      // An entry in flight must stay, or end() would find its count gone.
      return e.in_flight == 0 && now >= e.locked_until && now - e.window_start > policy.window;
    });
    // Sweeping once a window, or when the table has doubled, keeps the cost per attempt constant.
    table.sweep_at = std::max<std::size_t>(4096, 2 * table.entries.size());
  }
  auto it = table.entries.find(key);
  if (it == table.entries.end()) it = table.entries.emplace(std::string(key), Entry{}).first;
  return it->second;
}

// The window is fixed from its first failure, not sliding: with 60 s, failures at 0, 50 and 61 s
// leave a count of 1.
void LoginThrottle::record_failure(Entry& entry, const Policy& policy, Clock::time_point now) {
  if (entry.failures == 0 || now - entry.window_start > policy.window) {
    entry.failures = 0;
    entry.window_start = now;
  }
  if (++entry.failures >= policy.max_failures) {
    entry.locked_until = now + policy.lockout;
    entry.failures = 0;
  }
}

LoginThrottle::Admission LoginThrottle::begin(std::string_view account, std::string_view address,
                                              Clock::time_point now) {
  const std::string pair = pair_key(account, address);
  const Entry* by_account = find(accounts_, account);
  if (blocked(find(pairs_, pair), policies_.pair, now) ||
      blocked(find(addresses_, address), policies_.address, now) ||
      blocked(by_account, policies_.account, now)) {
    return Admission::locked;
  }
  // One attempt per account at a time, whatever the address.
  if (by_account && by_account->in_flight > 0) return Admission::busy;
  ++entry_for(pairs_, policies_.pair, pair, now).in_flight;
  ++entry_for(addresses_, policies_.address, address, now).in_flight;
  ++entry_for(accounts_, policies_.account, account, now).in_flight;
  return Admission::admitted;
}

void LoginThrottle::end(std::string_view account, std::string_view address, Outcome outcome,
                        Clock::time_point now) {
  Entry& by_pair = entry_for(pairs_, policies_.pair, pair_key(account, address), now);
  Entry& by_address = entry_for(addresses_, policies_.address, address, now);
  Entry& by_account = entry_for(accounts_, policies_.account, account, now);
  // The three references come from different tables, so no entry_for() call above could sweep
  // another's entry.
  for (Entry* entry : {&by_pair, &by_address, &by_account}) {
    entry->in_flight = std::max(0, entry->in_flight - 1);
  }
  switch (outcome) {
    case Outcome::failed:
      record_failure(by_pair, policies_.pair, now);
      record_failure(by_address, policies_.address, now);
      record_failure(by_account, policies_.account, now);
      break;
    case Outcome::succeeded:
      // The backstop keeps its count: the owner getting in says nothing of the others' guesses.
      if (now >= by_pair.locked_until) by_pair.failures = 0;
      break;
    case Outcome::abandoned:
      break;
  }
}

}  // namespace quendrith::server
