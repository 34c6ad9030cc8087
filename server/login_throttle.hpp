// Slows password guessing: too many failed logins for one account from one address, from one
// address for any accounts, or for one account from anywhere (a much higher backstop) within a
// window lock further attempts of that kind out for a while. A stranger's guesses thus lock out
// the stranger's address, not the owner's. An attempt counts from the moment it is handed to
// the hashing workers, so guesses sent in parallel cannot all get past the check before the
// first of them has failed. Used from one thread only.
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
  struct Policies {
    Policy pair;     // one account from one address
    Policy address;  // one address, any accounts
    Policy account;  // one account, any addresses: the backstop against many addresses
  };

  // 5 failures a minute for an account from one address lock that address out of it for 30 s;
  // 20 a minute from an address lock the address out; 100 in 10 minutes from anywhere lock the
  // account out for 5 minutes.
  static constexpr Policies kPolicies{
      .pair = {5, std::chrono::seconds(60), std::chrono::seconds(30)},
      .address = {20, std::chrono::seconds(60), std::chrono::seconds(30)},
      .account = {100, std::chrono::minutes(10), std::chrono::minutes(5)}};

  explicit LoginThrottle(Policies policies = kPolicies) : policies_(policies) {}

  enum class Admission {
    admitted,  // counted as in flight until end()
    locked,    // locked out, or failures and attempts in flight have reached a policy
    busy,      // the account has an attempt in flight already
  };
  Admission begin(std::string_view account, std::string_view address, Clock::time_point now);

  enum class Outcome {
    succeeded,  // clears the failures of the account from that address, unless locked out
    failed,
    abandoned,  // never checked (its connection went first) or the check itself failed
  };
  // Ends an attempt that begin() admitted.
  void end(std::string_view account, std::string_view address, Outcome outcome,
           Clock::time_point now);

  std::size_t tracked() const {
    return pairs_.entries.size() + addresses_.entries.size() + accounts_.entries.size();
  }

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

  static std::string pair_key(std::string_view account, std::string_view address);
  static const Entry* find(const Table& table, std::string_view key);
  static bool blocked(const Entry* entry, const Policy& policy, Clock::time_point now);
  static Entry& entry_for(Table& table, const Policy& policy, std::string_view key,
                          Clock::time_point now);
  static void record_failure(Entry& entry, const Policy& policy, Clock::time_point now);

  Policies policies_;
  Table pairs_;
  Table addresses_;
  Table accounts_;
};

}  // namespace quendrith::server
