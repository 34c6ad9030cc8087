/*
 * Decides who may stay connected, from counts, times and byte totals passed in by the caller.
 * Nothing here closes a connection: the functions return a verdict or the ids to close, and the
 * game server acts on them. HostCounts is the only state, keyed by what host_of returns.
 */
#include "connection_limits.hpp"

#include <algorithm>
#include <tuple>

namespace quendrith::server {

asio::ip::address host_of(const asio::ip::address& address) {
  if (!address.is_v6()) return address;
  auto bytes = address.to_v6().to_bytes();
  // Keeps the first 8 of 16 bytes. A v4-mapped address would lose its IPv4 part here, so callers
  // convert it first.
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return asio::ip::address_v6(bytes);
}

std::size_t HostCounts::count(const asio::ip::address& host) const {
  const auto it = counts_.find(host);
  return it == counts_.end() ? 0 : it->second;
}

void HostCounts::add(const asio::ip::address& host) {
  ++counts_[host];
}

void HostCounts::remove(const asio::ip::address& host) {
  const auto it = counts_.find(host);
  if (it == counts_.end()) return;
  // Entries go at zero, so hosts() counts only hosts that have connections and the map does not
  // grow with past visitors.
  if (--it->second == 0) counts_.erase(it);
}

Expiry expiry(const ConnectionLimits& limits, bool logged_in,
              ConnectionLimits::Clock::time_point connected_at,
              std::optional<ConnectionLimits::Clock::time_point> partial_since,
              ConnectionLimits::Clock::time_point now) {
  using Duration = ConnectionLimits::Clock::duration;
  // Tested first, so a connection late on both counts is reported as sign_in. Reaching the timeout
  // exactly is already late.
  if (!logged_in && limits.sign_in_timeout > Duration::zero() &&
      now - connected_at >= limits.sign_in_timeout) {
    return Expiry::sign_in;
  }
  if (partial_since && limits.message_timeout > Duration::zero() &&
      now - *partial_since >= limits.message_timeout) {
    return Expiry::message;
  }
  return Expiry::none;
}

std::optional<std::uint64_t> pick_eviction(const std::vector<EvictionCandidate>& candidates,
                                           std::size_t newcomer_host_connections) {
  const EvictionCandidate* best = nullptr;
  // The times are crossed in the comparison so that the earlier one wins a tie: with 3 connections
  // each, a candidate from time 5 beats a best from time 10.
  for (const auto& c : candidates) {
    // More connections on the host first, then the oldest.
    if (!best || std::tie(c.host_connections, best->connected_at) >
                     std::tie(best->host_connections, c.connected_at)) {
      best = &c;
    }
  }
  // Equal counts turn the newcomer away: 2 against 2 evicts nobody, 1 against 0 does.
  if (!best || best->host_connections <= newcomer_host_connections) return std::nullopt;
  return best->id;
}

std::vector<std::uint64_t> pick_over_budget(std::vector<OutputHolder> holders, std::size_t total,
                                            std::size_t target) {
  std::sort(holders.begin(), holders.end(),
            [](const OutputHolder& a, const OutputHolder& b) { return a.bytes > b.bytes; });
  std::vector<std::uint64_t> out;
  // With 50, 30 and 20 bytes, a total of 100 and a target of 45, the first two go and 20 remain.
  // The min keeps the unsigned total from wrapping.
  for (const auto& h : holders) {
    if (total <= target) break;
    out.push_back(h.id);
    total -= std::min(total, h.bytes);
  }
  return out;
}

}  // namespace quendrith::server
