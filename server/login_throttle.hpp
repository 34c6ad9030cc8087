// Slows password guessing: too many failed logins for one account, or from one address, within
// a short window lock further attempts out for a while. An attempt counts from the moment it is
// handed to the hashing workers, so guesses sent in parallel cannot all get past the check
// before the first of them has failed. Used from one thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quendrith::server {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  struct Policy {
    int max_failures;  // this many failures within `window` ...
    Clock::duration window;
    Clock::duration lockout;  // ... lock the key out for this long
  };

  // 5 failures a minute lock an account out for 30 s; 20 a minute lock an address out.
  static constexpr Policy kAccountPolicy{5, std::chrono::seconds(60), std::chrono::seconds(30)};
  static constexpr Policy kAddressPolicy{20, std::chrono::seconds(60), std::chrono::seconds(30)};

  LoginThrottle(Policy per_account = kAccountPolicy, Policy per_address = kAddressPolicy)
      : account_policy_(per_account), address_policy_(per_address) {}

  enum class Admission {
    admitted,  // counted as in flight until end()
    locked,    // locked out, or failures and attempts in flight have reached the policy
    busy,      // the account has an attempt in flight already
  };
  Admission begin(std::string_view account, std::string_view address, Clock::time_point now);

  enum class Outcome {
    succeeded,  // clears the account's failures, unless it is locked out meanwhile
    failed,
    abandoned,  // never checked (its connection went first) or the check itself failed
  };
  // Ends an attempt that begin() admitted.
  void end(std::string_view account, std::string_view address, Outcome outcome,
           Clock::time_point now);

  std::size_t tracked() const { return accounts_.entries.size() + addresses_.entries.size(); }

 private:
  struct Entry {
    int failures = 0;
    int in_flight = 0;
    Clock::time_point window_start{};
    Clock::time_point locked_until{};
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Table {
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries;
    std::size_t sweep_at = 4096;  // size past which stale entries are swept out
    Clock::time_point last_sweep{};
  };

  static const Entry* find(const Table& table, std::string_view key);
  static bool blocked(const Entry* entry, const Policy& policy, Clock::time_point now);
  static Entry& entry_for(Table& table, const Policy& policy, std::string_view key,
                          Clock::time_point now);
  static void record_failure(Entry& entry, const Policy& policy, Clock::time_point now);

  Policy account_policy_;
  Policy address_policy_;
  Table accounts_;
  Table addresses_;
};

}  // namespace quendrith::server
