// Slows password guessing: too many failed logins for one account, or from one address, within
// a short window lock further attempts out for a while. Used from one thread only.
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

  bool locked(std::string_view account, std::string_view address, Clock::time_point now) const;
  void failed(std::string_view account, std::string_view address, Clock::time_point now);
  // A success clears the account's failures, unless it is locked out meanwhile.
  void succeeded(std::string_view account, Clock::time_point now);

  std::size_t tracked() const { return accounts_.entries.size() + addresses_.entries.size(); }

 private:
  struct Entry {
    int failures = 0;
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

  static bool locked_in(const Table& table, std::string_view key, Clock::time_point now);
  static void record(Table& table, const Policy& policy, std::string_view key,
                     Clock::time_point now);

  Policy account_policy_;
  Policy address_policy_;
  Table accounts_;
  Table addresses_;
};

}  // namespace quendrith::server
