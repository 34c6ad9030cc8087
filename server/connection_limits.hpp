// What keeps one client, or a crowd of them, from taking all of the game server's descriptors,
// memory or patience, and the choices made when a limit is reached. Pure: the time comes in as
// a parameter.
#pragma once

#include <asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quendrith::server {

struct ConnectionLimits {
  using Clock = std::chrono::steady_clock;

  // Connections at once; the server lowers it to what its descriptor limit allows.
  std::size_t max_connections = 0;
  std::size_t per_host = 128;  // connections from one host; 0: no limit
  // A connection that has not logged in by then is closed (the client connects at start and
  // the player may read and type for a while first); 0: never.
  Clock::duration sign_in_timeout = std::chrono::minutes(5);
  // A packet that has begun must be complete by then; 0: no limit.
  Clock::duration message_timeout = std::chrono::seconds(10);
  // Output waiting for one client, in our buffers (the socket's own is small and fixed).
  std::size_t output_limit = std::size_t{1} << 20;
  // Output waiting for all clients together; past it the greediest connections are closed.
  std::size_t output_budget = std::size_t{64} << 20;
};

// Connections are counted by host: an IPv4 address, or the /64 network an IPv6 host is given.
asio::ip::address host_of(const asio::ip::address& address);

class HostCounts {
 public:
  std::size_t count(const asio::ip::address& host) const;
  void add(const asio::ip::address& host);
  void remove(const asio::ip::address& host);
  std::size_t hosts() const { return counts_.size(); }

 private:
  std::unordered_map<asio::ip::address, std::size_t> counts_;
};

enum class Expiry { none, sign_in, message };
Expiry expiry(const ConnectionLimits& limits, bool logged_in,
              ConnectionLimits::Clock::time_point connected_at,
              std::optional<ConnectionLimits::Clock::time_point> partial_since,
              ConnectionLimits::Clock::time_point now);

// A connection that has not logged in, as a candidate to make room for a newcomer.
struct EvictionCandidate {
  std::uint64_t id;
  std::size_t host_connections;  // connections of its host, itself included
  ConnectionLimits::Clock::time_point connected_at;
};
// With every connection taken: the oldest candidate of the host with the most connections, if
// that host has more than the newcomer's host (`newcomer_host_connections`, the newcomer not
// counted). Otherwise none: the newcomer is turned away.
std::optional<std::uint64_t> pick_eviction(const std::vector<EvictionCandidate>& candidates,
                                           std::size_t newcomer_host_connections);

struct OutputHolder {
  std::uint64_t id;
  std::size_t bytes;
};
// The connections to close, greediest first, to bring `total` down to `target`.
std::vector<std::uint64_t> pick_over_budget(std::vector<OutputHolder> holders, std::size_t total,
                                            std::size_t target);

}  // namespace quendrith::server
